#ifndef ORVANE_APP_STYLESHEETS_H
#define ORVANE_APP_STYLESHEETS_H

#include <QObject>
#include <QString>

// Applies one of the colour themes to the whole application:
// 0 none, 1 dark and orange, 2 material blue (style sheets), 3 dark and blue,
// 4 light (a widget style and a palette). Nothing undoes a theme.
class Stylesheets : public QObject {
    Q_OBJECT
public:
    explicit Stylesheets(QObject *parent = nullptr);

    // -1 applies the stored theme ("Colors/ColorTheme").
    void setStylesheets(int theme);
    void customDark();
    void customLight();
    void loadFromFile(const QString &path);

    static const char *const TOOLTIP_STYLE;
};

#endif
