// A save target for files written without asking for a name: base folder, sub-folder
// rule, name prefix, naming rule and file type. The application keeps one for images
// and one for videos.
#pragma once

#include <QString>

struct SaveSettings {
    QString path;    // base folder, "/" separators, used as stored
    int subPath = 0; // 0 none, 1 one folder per day "yyMMdd", 2 nested "yy"/"MM"/"dd"
    QString prefix;  // put before the stamp of every name
    int rules = 4;   // 0-3 date-time stamps, 4 sequence number, other: no stamp
    int type = 0;    // images 0 .jpg 1 .png 2 .tif 3 .fits; videos 0 .mp4, other .ser
};

inline bool operator==(const SaveSettings& a, const SaveSettings& b)
{
    return a.path == b.path && a.subPath == b.subPath && a.prefix == b.prefix && a.rules == b.rules &&
           a.type == b.type;
}
inline bool operator!=(const SaveSettings& a, const SaveSettings& b)
{
    return !(a == b);
}
