// Program body of orvane.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));
    QLabel window(QStringLiteral("Orvane %1").arg(QStringLiteral(ORV_VERSION)));
    window.setWindowTitle(QStringLiteral("Orvane"));
    window.resize(480, 200);
    window.show();
    return app.exec();
}
