#include "mpv/PlayerResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE has to be used outside any namespace.
static void registerSounds() { Q_INIT_RESOURCE(player_sounds); }

void initPlayerResources()
{
    static const bool done = (registerSounds(), true);
    (void)done;
}
