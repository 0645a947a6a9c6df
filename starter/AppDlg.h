// "Start an application under different user account": the account, the file manager and other
// applications (with their history) the starter can start under a group's account. Its settings
// live in a section of the starter's settings file.
#pragma once

#include "ui/Form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>

enum class TAppMode { FileManager, Application };

class TAppDialog : public TForm
{
    Q_OBJECT
public:
    explicit TAppDialog(QWidget *parent = nullptr);
    // Writes its keys and the history back into the file and section it was loaded from.
    ~TAppDialog() override;

    void LoadFromIni(const QString &iniName, const QString &section);
    // User and Pwd: the group's account and stored password (in) and the ones to start with (out);
    // App: the command line to start. True on a start button and a password.
    bool Execute(QString &user, QString &pwd, QString &app);

    TAppMode Mode = TAppMode::FileManager;
    QStringList History;            // other applications, newest first

    // The file picker (title, folder) and the password question; replaceable for tests.
    std::function<QString(const QString &title, const QString &folder)> PickProgram;
    std::function<bool(const QString &title, QString &pwd)> AskPassword;

    QLineEdit *leUser;
    QLineEdit *edFileManager;
    TButton *bbSelFileManager, *bbStartFileManager;
    QComboBox *cbApplication;
    TButton *bbSelApp, *bbStartApp;
    TButton *bbClose;

protected:
    bool CloseQuery() override;

private:
    void select(bool fileManager);
    QString m_iniName, m_section;
    QString m_programs;
};
