// The sounds are Qt resources inside the static player library: the executable
// registers them once before it reads ":/sounds/...".
#pragma once

void initPlayerResources();
