// Program body of OrvStarter.
#include "foundation/LangUtils.h"
#include "foundation/OrvUtils.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The language, before any window: the configuration file in the settings folder (or the
    // one the registry names), the text domains of the libraries.
    InitTranslation(GetIniPathOverride(QStringLiteral("orvane6\\")), QStringLiteral("orvane.cfg"),
                    {QLatin1String(FormKitTextDomain), QLatin1String(NetLibTextDomain),
                     QLatin1String(UnitsTextDomain)});
    QApplication::setApplicationName(QStringLiteral("OrvStarter"));
    QLabel window(QStringLiteral("OrvStarter"));
    window.setWindowTitle(QStringLiteral("OrvStarter"));
    window.resize(480, 200);
    window.show();
    return app.exec();
}
