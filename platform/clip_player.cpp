#include "platform/clip_player.h"
