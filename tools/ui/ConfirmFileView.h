// Looking at a file of the confirmation list: "Show file" opens the stored file (unpacked into the
// temporary folder first when it is a zip member, encrypted or compressed) in the external viewer
// or its associated program, "Compare file" opens the external comparison program with the
// current file and the stored one. The three programs are settings of the program ("Utilities":
// "Viewer", "CompareProg", "CompareOptions"), edited in TExternalViewerDialog.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TEncryption;
class TFileTransferList;

struct TFileViewPrograms
{
    QString ViewProg; // empty: the file's associated program
    QString CompProg;
    QString CompOpt;
};

// The programs of this process: read once from the configuration file (an empty name reads
// nothing), written back by Save.
TFileViewPrograms &FileViewPrograms(const QString &IniName);
void SaveFileViewPrograms(const QString &IniName, const TFileViewPrograms &Programs);

// A start of a program through the shell: the file, its parameters and the working folder.
struct TShellCall
{
    QString File;
    QString Params;
    QString Dir;
};
// A text with a space in double quotes.
QString QuoteIfSpace(const QString &Text);
// The viewer with the file as its whole parameter text (unquoted), or the file itself.
TShellCall ViewCall(const QString &ViewProg, const QString &File);
// The comparison program with the current file, the stored one and the options.
TShellCall CompareCall(const QString &CompProg, const QString &CompOpt, const QString &Original, const QString &File);
// The options a comparison program comes with when it is chosen.
QString DefaultCompareOptions(const QString &CompProg);

// Prepares the file to view for one entry of the list. Questions and messages go through the
// two functions; temporary files are kept until DeleteTempFiles.
class TFileViewPreparer
{
public:
    TFileViewPreparer();
    ~TFileViewPreparer();

    // The file to view for entry Index; empty when there is nothing to view (no such entry, no
    // archive above a member, no password given, a wrong password or a failed unpacking: the
    // box has said so).
    QString Prepare(TFileTransferList &List, int Index);
    void DeleteTempFiles();

    QString CryptPwd;
    int KeyMode = 0;
    QString TempFolder;   // with a trailing delimiter
    QStringList TempFiles;
    // Asks for the password of Source; false when cancelled.
    std::function<bool(const QString &Source, QString &Password)> AskPassword;
    std::function<void(const QString &Text)> ErrorBox;
    std::function<void()> ProcessEvents;

private:
    bool password(const QString &Source);
    void wrongPassword(const QString &Source);
    void addTemp(const QString &File);

    std::unique_ptr<TEncryption> m_decryption;
    QString m_decryptionPwd;
};
