#include "platform/clip_player.h"
#include "platform/error_path.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    MediaPlayer::initialise();
    return 0;
}
