#include "app/configuration_widget.h"
#include "app/main_window.h"
#include "app/orv_application.h"
#include "app/stylesheets.h"
#include "instruments/register_tabs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <stdexcept>

int main(int argc, char **argv)
{
    // The main window tells the console about a value it does not take.
    const int scale = ConfigurationWidget::startScaleFactor();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale / 100.0, 'f', 1));

    OrvApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    // Named after the executable, e.g. orvane_de_DE.qm, from the current directory.
    QTranslator translator;
    translator.load(QCoreApplication::applicationName() + QLatin1Char('_') + QLocale::system().name(),
                    QDir::currentPath());
    if (QStyle *style = QStyleFactory::create(QStringLiteral("cleanlooks"))) QApplication::setStyle(style);
    QApplication::installTranslator(&translator);

    QApplication::setOrganizationName(QStringLiteral("Maltrove"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));

    auto stylesheets = std::make_unique<Stylesheets>();
    stylesheets->setStylesheets(-1);

    registerInstrumentTabs();

    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>();
    } catch (const std::runtime_error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        QMessageBox::critical(nullptr, QStringLiteral("Orvane"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
    window->show();
    const int rc = app.exec();
    window.reset();
    stylesheets.reset();
    return rc;
}
