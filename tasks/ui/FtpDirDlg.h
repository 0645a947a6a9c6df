// The remote folder browser of the FTP settings: connects with the settings as the dialog shows
// them, lists the folders below the remote directory as a tree, goes up, and returns the chosen
// folder. Connections and listings run on a worker thread (the dialog stays responsive and
// Cancel ends them); the server certificate is checked as the settings say before the password
// is sent; a password typed here serves this connection only.
#pragma once

#include "tasks/FtpBrowser.h"
#include "ui/Form.h"

#include <memory>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class TFtpDirDialog : public TForm
{
    Q_OBJECT
public:
    explicit TFtpDirDialog(QWidget *parent = nullptr);
    ~TFtpDirDialog() override;
    // Certs: the client certificate files the connection presents.
    bool Execute(const TCertInfos &certs, const TFtpParams &params, const QString &logName, QString &selected);

    QLineEdit *edBaseDir, *edSubDir;
    QTreeWidget *tvSubDirs;
    TButton *btnDirUp, *btnOk, *btnCancel;

    QString Root() const { return FRoot; }
    // The absolute path of a node.
    QString NodePath(QTreeWidgetItem *node) const;
    void DirUp();
    void ExpandNode(QTreeWidgetItem *node);

private:
    bool listInto(QTreeWidgetItem *node);
    bool buildTree();
    QString FRoot;
    TFtpParams m_params;
    std::unique_ptr<TFtpBrowseSession> FTP;
    bool m_filling = false;
};

// Program: whose client certificates the connection presents.
bool ShowFtpDirDialog(const TProgramContext &Program, QWidget *parent, const TFtpParams &params,
                      const QString &logName, QString &selected);
