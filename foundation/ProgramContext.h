// The state of the running program that its parts share: the program settings, the settings file
// and the folders the start settled, the failed runs of the session and what the start learned
// about the system. The program (TProgram in orvane, the starter's main) owns one and hands it
// down: the engine gets it in its TBackupContext, the tools in their run, the windows when they
// are made. Tests make their own.
#pragma once

#include "PasswordCipher.h"
#include "ProgramSettings.h"

#include <QString>

#include <memory>

// The client certificate files that the program's TLS clients (FTP, mail) present, and the pass
// phrase of their key.
struct TClientCertificates
{
    QString Folder;        // folder of the files; empty: the program's folder
    QString KeyPassphrase; // setting "CertKeyPassword" of section "Config", stored enciphered; no built-in value
};

// What the running program is (foundation/InitProg.h): its executable and version facts.
struct TProgramIdentity;
std::shared_ptr<const TProgramIdentity> ExecutableIdentity();

struct TProgramContext
{
    // The program's executable, completed with its version facts by the start (InitVersionInfo).
    // Shared and never changed: the start replaces it instead.
    std::shared_ptr<const TProgramIdentity> Identity = ExecutableIdentity();
    TOrvSettings Settings;
    QString IniDir;          // folder of the main configuration file (with "\")
    QString ProgIniName;     // the program's own configuration file
    QString IniName;         // the main configuration file
    QString ProgTempDir;     // the program's temporary folder
    QString WorkTempDir;     // the temporary folder of the runs (the settings' one, else ProgTempDir)
    QString UserDocsDir;     // the user's documents folder
    QString TaskFolder;      // the task folder (with "\")
    QString DefaultLogName;  // the log file of runs that name none
    QString CurrentUserName; // the account network shares are connected as (empty: the logged-on user)
    // The program's language (foundation/LangUtils): the language configuration file (section
    // "Language", key "LangID"; also the view settings of both programs), the language in use
    // (empty: the system's) and whether it is kept in that file (no "lang" start option).
    QString CfgFileName;
    QString CurrentLangCode;
    bool LangInConfig = false;
    int ErrorCount = 0;      // failed runs since the main window last showed them
    int StartSource = 0;     // 0 none, 1 Task Scheduler, 2 MailSaver, 3 OrvStarter, 4 OrvAgenda, 5 OrvWatch
    bool ScreenReaderActive = false;
    bool UseEventLog = false;        // the program's event source is registered
    bool TaskSchedulerReady = false; // the Task Scheduler can be reached
    // Shared by the parts of the program, so that a pass phrase changed in the FTP settings
    // dialog serves every later connection. None in NoProgramContext: the files of the program's
    // folder without pass phrase.
    std::shared_ptr<TClientCertificates> ClientCerts = std::make_shared<TClientCertificates>();
    // The key text that stored passwords of settings and task files are enciphered under: the
    // setting the start read from CfgFileName (ReadPasswordKeyText), else the default key.
    QString PasswordKey = DefaultPasswordKeyText();
};

// The context of the running program: the one the innermost TProgramContextScope installed, else
// one of defaults. Only code that is not handed a context reads it here.
TProgramContext &ProgramContext();

// The context of a part that runs without a program (a tool or a log used on its own, a test
// that gives none): the settings' defaults and no folders. It never changes.
const TProgramContext &NoProgramContext();

// Installs a context while the scope lives: the program's owner around its run, a test around its
// cases. Scopes nest; the previous context comes back at the end.
class TProgramContextScope
{
public:
    explicit TProgramContextScope(TProgramContext &context);
    ~TProgramContextScope();
    TProgramContextScope(const TProgramContextScope &) = delete;
    TProgramContextScope &operator=(const TProgramContextScope &) = delete;

private:
    TProgramContext *m_saved;
};
