// File steps of the workers. The platform's file layer is not in place yet: until it is, the
// file steps fail with "Could not open file" instead of pretending to copy.
#include "transfer/CopyThread.h"
#include "transfer/FileErrors.h"

namespace {
quint32 notYet(QString &message)
{
    message = QStringLiteral("file layer not available");
    return ceSevError | ceOpen;
}
} // namespace

QString TCopyThread::TempDir() const { return fTmpDir; }
QString TCopyThread::DefaultTempDir() { return QString(); }
void TCopyThread::SetTempDir(const QString &folder) { fTmpDir = folder; }
QString TCopyThread::TempFileName(const QString &Name) const { return fTmpDir + Name; }
quint32 TCopyThread::OpenStreams() { return notYet(FSysErrMsg); }
quint32 TCopyThread::CopyDataFast(THandleStream *, THandleStream *, bool, qint64) { return notYet(FSysErrMsg); }
quint32 TCopyThread::CopyFile() { return notYet(FSysErrMsg); }
quint32 TCopyThread::FinishDestination(bool, bool, quint32, const TFileTimestamps &, bool) { return notYet(FSysErrMsg); }
quint32 TCopyThread::OpenForVerify(const QString &) { return notYet(FSysErrMsg); }
quint32 TCopyThread::VerifyCopy() { return notYet(FSysErrMsg); }
quint32 TCopyThread::CopyThroughShell() { return notYet(FSysErrMsg); }
quint32 TCopyThread::SystemFileCopy(const QString &, const QString &) { return notYet(FSysErrMsg); }
