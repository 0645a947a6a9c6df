// The three times of a file, passed by value between the file layer, the workers and the engines.
#pragma once

#include "foundation/DateTimeUtils.h"

struct TFileTimestamps
{
    bool Valid = false;            // false: the times were not read
    FILETIME CreationTime;         // UTC
    FILETIME LastAccessTime;
    FILETIME LastWriteTime;

    void Reset()
    {
        Valid = false;
        CreationTime = LastAccessTime = LastWriteTime = FILETIME();
    }
    // Creation time from CTime, write time (and access time) from MTime; both local times.
    void SetTimeStamps(TDateTime CTime, TDateTime MTime)
    {
        CreationTime = LocalDateTimeToFileTime(CTime);
        LastWriteTime = LocalDateTimeToFileTime(MTime);
        LastAccessTime = LastWriteTime;
        Valid = true;
    }
};
