/*
 * Copies document properties as a read followed by a write; the read yields an empty summary, so
 * CopyFileSummary ends in the successful branch of the write.
 */
#include "transfer/FilePropUtils.h"

quint32 ReadFileSummary(const QString &FileName, TFileSummary &Summary)
{
    Q_UNUSED(FileName);
    Summary.clear();
    return 0;
}

quint32 WriteFileSummary(const QString &FileName, const TFileSummary &Summary)
{
    Q_UNUSED(FileName);
    return Summary.isEmpty() ? 0 : StgInvalidFunction;
}

quint32 CopyFileSummary(const QString &Source, const QString &Dest)
{
    TFileSummary summary;
    const quint32 r = ReadFileSummary(Source, summary);
    if (r != 0)
        return r;
    return WriteFileSummary(Dest, summary);
}
