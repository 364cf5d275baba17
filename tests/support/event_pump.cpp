/*
 * Delivers the calling thread's Qt events in rounds, 2 ms apart, until the given time has passed.
 */
#include "tests/support/event_pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void pumpEvents(std::chrono::milliseconds time)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < time.count()) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}
