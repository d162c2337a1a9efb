// Reading a path that another program may have turned into something else meanwhile: the
// open of a FIFO waits for a writer that may never come, and a device may never end, so
// only a regular file is opened.
#pragma once

class QFile;
class QString;

// Whether the name names something that is no regular file (false when nothing is there).
bool isNoRegularFile(const QString& path);
// Opens the file read-only when it is a regular file, without waiting on anything else
// there; false when it is not, or cannot be opened.
bool openRegularFile(QFile& file);
