#include "shell/ShellPictures.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

void initShellPictures() { registerPictures(); }
