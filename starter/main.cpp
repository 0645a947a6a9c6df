// Program body of OrvStarter.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvStarter"));
    QLabel window(QStringLiteral("OrvStarter"));
    window.setWindowTitle(QStringLiteral("OrvStarter"));
    window.resize(480, 200);
    window.show();
    return app.exec();
}
