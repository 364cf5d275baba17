/*
 * Turns a control's stored text settings into a JSON object, refusing anything that is not exactly
 * the expected set. One pass splits the text into names and raw values and checks only its shape.
 * A second walks a fixed table, taking out each known name and translating its value, so whatever
 * is left over at the end is unknown. Either pass throws at the first fault, so no partial result
 * gets out.
 */
#include "platform/objects/flash_config.h"

#include "platform/files/error.h"

#include <QByteArrayList>
#include <QJsonValue>
#include <QMap>
#include <map>

namespace {

// One table row: the name in the stream, the key in the result, and the accepted values with their
// JSON form. Names and values match by exact bytes, so "window" is refused where "Window" is
// accepted.
struct Property {
    QByteArray name;
    QString ruffleKey;
    std::map<QByteArray, QJsonValue> values;
};

const std::vector<Property>& properties()
{
    static const std::vector<Property> known = {
        {"WMode", QStringLiteral("wmode"),
            {{"Window", QStringLiteral("window")}, {"Opaque", QStringLiteral("opaque")},
                {"Transparent", QStringLiteral("transparent")}}},
        {"Quality", QStringLiteral("quality"),
            {{"Low", QStringLiteral("low")}, {"Medium", QStringLiteral("medium")},
                {"High", QStringLiteral("high")}, {"Best", QStringLiteral("best")}}},
        {"ScaleMode", QStringLiteral("scale"),
            {{"ShowAll", QStringLiteral("showAll")}, {"NoBorder", QStringLiteral("noBorder")},
                {"ExactFit", QStringLiteral("exactFit")}, {"NoScale", QStringLiteral("noScale")}}},
        {"AllowNetworking", QStringLiteral("allowNetworking"),
            {{"all", QStringLiteral("all")}, {"internal", QStringLiteral("internal")},
                {"none", QStringLiteral("none")}}},
        {"AllowFullScreen", QStringLiteral("allowFullscreen"), {{"true", true}, {"false", false}}},
    };
    return known;
}

[[noreturn]] void damaged(const QString& why)
{
    throw Error(QStringLiteral("Flash 控件的设置已损坏：%1").arg(why).toStdString());
}

// The stream's Name=Value lines, checked for shape only.
QMap<QByteArray, QByteArray> readLines(QByteArrayView stream)
{
    if (!stream.endsWith('\n'))
        damaged(QStringLiteral("没有以换行结束"));
    // The final line feed is dropped first, or split would give an empty last element and the
    // check for "End" would fail.
    const QByteArrayList lines = stream.first(stream.size() - 1).toByteArray().split('\n');
    if (lines.size() < 2 || lines.first() != "PelomiProperties 1" || lines.last() != "End")
        damaged(QStringLiteral("开头或结尾不对"));
    QMap<QByteArray, QByteArray> values;
    for (qsizetype i = 1; i < lines.size() - 1; ++i) {
        const QByteArray& line = lines[i];
        const qsizetype equals = line.indexOf('=');
        // Zero is refused too, as the name would be empty. Only the first "=" separates; later
        // ones belong to the value.
        if (equals <= 0)
            damaged(QStringLiteral("第 %1 行不是“名称=值”").arg(i + 1));
        const QByteArray name = line.first(equals);
        if (values.contains(name))
            damaged(QStringLiteral("%1 出现了两次").arg(QString::fromLatin1(name)));
        values.insert(name, line.sliced(equals + 1));
    }
    return values;
}

} // namespace

QJsonObject readFlashSettings(QByteArrayView stream)
{
    QMap<QByteArray, QByteArray> values = readLines(stream);
    QJsonObject config;
    for (const Property& property : properties()) {
        if (!values.contains(property.name))
            damaged(QStringLiteral("缺少 %1").arg(QString::fromLatin1(property.name)));
        // take removes the entry, which the leftover check after the loop relies on.
        const auto value = property.values.find(values.take(property.name));
        if (value == property.values.end())
            damaged(QStringLiteral("%1 的值不对").arg(QString::fromLatin1(property.name)));
        config.insert(property.ruffleKey, value->second);
    }
    if (!values.isEmpty())
        damaged(QStringLiteral("不认识的名称 %1").arg(QString::fromLatin1(values.firstKey())));
    return config;
}
