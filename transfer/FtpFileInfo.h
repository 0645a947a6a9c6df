// Remote directory entries of the FTP client and the lists that hold them.
#pragma once

#include "foundation/DateTimeUtils.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One remote directory entry as the listing reported it.
class TFtpFileInfo
{
public:
    TFtpFileInfo(const QString &AFilename, qint64 ASize, TDateTime AMd, TDateTime AMdG)
        : FFileName(AFilename), FSize(ASize), FModifiedDate(AMd), FModifiedDateGMT(AMdG)
    {
    }
    QString FFileName;
    qint64 FSize = 0;
    TDateTime FModifiedDate = 0;     // local time
    TDateTime FModifiedDateGMT = 0;  // UTC
    bool FIsLink = false;            // the listing shows a symbolic link (of a file or a folder)
};

// Unsorted, case-sensitive list of names, each with an owned entry record.
class TFileList
{
public:
    TFileList() = default;
    TFileList(const TFileList &) = delete;
    TFileList &operator=(const TFileList &) = delete;
    virtual ~TFileList() = default;

    int Count() const { return int(m_names.size()); }
    QString Strings(int i) const { return m_names.at(i); }
    TFtpFileInfo *Objects(int i) const { return m_infos.at(size_t(i)).get(); }
    int IndexOf(const QString &name) const { return int(m_names.indexOf(name)); }
    void AddObject(const QString &name, std::unique_ptr<TFtpFileInfo> info)
    {
        m_names.append(name);
        m_infos.push_back(std::move(info));
    }
    void Clear()
    {
        m_names.clear();
        m_infos.clear();
    }
    const QStringList &Names() const { return m_names; }

private:
    QStringList m_names;
    std::vector<std::unique_ptr<TFtpFileInfo>> m_infos;
};

class TDirectoryList : public TFileList
{
};
