#include "app/version.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Maltrove");
    QApplication::setApplicationName("Orvane");
    std::printf("Orvane %s\n", orvaneVersion());
    return 0;
}
