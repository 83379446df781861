// A screen reader may ask for all properties of one of the program's objects at once
// (Properties.GetAll over AT-SPI). The AT-SPI bridge of the Qt we ship with reads a second
// argument that such a request does not carry and ends the program; this answers the request
// before it gets there.
#pragma once

// Call once, right after the QApplication exists: the bridge goes up only later, when a
// screen reader is on, and is wrapped then.
void answerAccessiblePropertyRequests();
