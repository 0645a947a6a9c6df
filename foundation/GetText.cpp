#include "GetText.h"

// No catalogue is loaded yet: the built-in English texts are used.
QString gtx(const char *msgid)
{
    return QString::fromUtf8(msgid);
}

QString dgtx(const char *domain, const char *msgid)
{
    Q_UNUSED(domain);
    return QString::fromUtf8(msgid);
}
