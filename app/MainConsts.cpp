#include "MainConsts.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"

namespace MainConsts {

QString rsFileNotFound() { return gtx("File\r\n\"%s\"\r\nnot found!"); }

QString OptionFileNotFoundText(const QString &fileName)
{
    return QStringLiteral("Orvane\r\n") + SafeFormat(rsFileNotFound(), fileName);
}

} // namespace MainConsts
