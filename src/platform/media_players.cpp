#include "platform/media_players.h"

#include "platform/freedesktop/mpris_players.h"

MediaPlayers& MediaPlayers::shared()
{
    static MediaPlayers* instance = new MprisPlayers();
    return *instance;
}
