/*
 * Formats both values as plain integers, without checking their range.
 */
#include "shell/ClockText.h"

QString clockText(int hour, int minute) { return QStringLiteral("%1:%2").arg(hour).arg(minute); }
