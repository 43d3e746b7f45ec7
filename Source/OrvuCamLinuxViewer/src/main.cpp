/*
 * Runs the Qt application with its main window and returns the event loop's exit code.
 */
#include <QApplication>

#include "MainWindow.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int result = 0;
    {
        // The window is destroyed before QApplication.
        MainWindow window;
        window.show();
        result = app.exec();
    }
    return result;
}
