// Confirms removing a source folder from a task, and whether its backed-up files go too.
#pragma once

#include "Form.h"

#include <QCheckBox>
#include <QLabel>
#include <QPoint>

class TConfirmDelDirDialog : public TForm
{
    Q_OBJECT
public:
    explicit TConfirmDelDirDialog(QWidget *parent = nullptr);

    TModalResult Execute(const QPoint &pos, const QString &sDir, const QString &dDir);

    QLabel *imgQuestion;
    QLabel *laSDirCaption;
    QLabel *laSDir;
    QLabel *laDDirCaption;
    QLabel *laDDir;
    QCheckBox *cbConfirm;
    TButton *YesBtn;
    TButton *NoBtn;
    QString FSDir;
    QString FDDir;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPaths();
};

// 2 for No; for Yes 6 when the box is ticked, else 1 (7 when it was ticked and cleared again).
// Every result other than 2 and 6 means: remove the folder, keep its backed-up files.
TModalResult ConfirmDeleteDirectory(const QPoint &pos, const QString &sDir, const QString &dDir);
