#include "app/app.h"
#include "core/ui/screen.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvelle"));

    corvelle::ScopeHost window(std::make_unique<corvelle::ServiceScope>());
    window.setChild(new corvelle::App);
    window.resize(480, 800);
    window.show();
    return QApplication::exec();
}
