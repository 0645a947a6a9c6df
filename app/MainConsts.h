// Texts of the program body (start-up, command line, main configuration).
#pragma once

#include <QString>

namespace MainConsts {

QString rsFileNotFound();     // "File\r\n\"%s\"\r\nnot found!"
// The message of an option file that cannot be found: the program title line and the text.
QString OptionFileNotFoundText(const QString &fileName);

} // namespace MainConsts
