/*
 * Applies a theme number to the whole application by one of two routes: a style sheet read from a
 * file, or a widget style with a palette and a tooltip rule. setStylesheets picks the route, and
 * both end in the application's setStyleSheet, which replaces the sheet set before. The
 * constructor registers the built-in resources, so the ":/" paths can be opened by the time a
 * theme is chosen.
 */
#include "app/stylesheets.h"

#include "spectrum/program_settings.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

// The style sheets live in a static library, whose resource initialiser the
// linker would drop without a reference.
static void initStylesheetResources()
{
    // The static local runs the initialiser once, however many objects are made. Q_INIT_RESOURCE
    // cannot be used inside a namespace, which is why this function stands outside the one below.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

const char *const Stylesheets::TOOLTIP_STYLE =
    "QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }";

namespace {

struct Role {
    QPalette::ColorRole role;
    QColor dark;
    QColor light;
};

const Role kRoles[] = {
    {QPalette::Window, QColor(120, 120, 120), QColor(250, 250, 250)},
    {QPalette::WindowText, Qt::white, Qt::black},
    {QPalette::Base, QColor(125, 125, 125), QColor(250, 250, 250)},
    {QPalette::AlternateBase, QColor(53, 53, 53), QColor(233, 233, 233)},
    {QPalette::ToolTipBase, Qt::white, Qt::black},
    {QPalette::ToolTipText, Qt::black, Qt::black},
    {QPalette::Text, Qt::white, Qt::black},
    {QPalette::Button, QColor(53, 53, 53), QColor(213, 213, 213)},
    {QPalette::ButtonText, Qt::white, Qt::black},
    {QPalette::BrightText, Qt::red, Qt::gray},
    {QPalette::Link, QColor(42, 130, 218), QColor(42, 130, 218)},
    {QPalette::Highlight, QColor(42, 130, 218), QColor(142, 190, 218)},
    {QPalette::HighlightedText, Qt::black, Qt::black},
};

void applyCustom(const char *styleName, bool dark)
{
    // An unknown style name gives null: the current widget style then stays and only the colours
    // change.
    if (QStyle *style = QStyleFactory::create(QString::fromLatin1(styleName))) QApplication::setStyle(style);
    QPalette p = QApplication::palette();
    // Roles that are not in the table keep their present colour. QPalette::All gives disabled
    // widgets the same colours as active ones.
    for (const Role &r : kRoles) p.setColor(QPalette::All, r.role, dark ? r.dark : r.light);
    QApplication::setPalette(p);
    qApp->setStyleSheet(QString::fromLatin1(Stylesheets::TOOLTIP_STYLE));
}

} // namespace

Stylesheets::Stylesheets(QObject *parent) : QObject(parent) { initStylesheetResources(); }

void Stylesheets::setStylesheets(int theme)
{
    // With nothing stored the theme is 0, which falls to the default case and changes nothing.
    if (theme == -1) theme = static_cast<int>(ProgramSettings().value("Colors/ColorTheme", 0).toUInt());
    switch (theme) {
    case 1: loadFromFile(QStringLiteral(":/stylesheets/stylesheet_dark.qss")); break;
    case 2: loadFromFile(QStringLiteral(":/stylesheets/stylesheet_material_blue.qss")); break;
    case 3: customDark(); break;
    case 4: customLight(); break;
    default: break;
    }
}

void Stylesheets::customDark() { applyCustom("Fusion", true); }

void Stylesheets::customLight() { applyCustom("Light", false); }

void Stylesheets::loadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    // The sheet ends at the first zero byte, if there is one; what follows it is dropped.
    const int z = bytes.indexOf('\0');
    if (z >= 0) bytes.truncate(z);
    qApp->setStyleSheet(QString::fromLatin1(bytes));
}
