#include <QApplication>
#include <QMainWindow>

// Until the shell lands the program opens a bare main window.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Kelvaro!, The Financial Calculator");
    window.resize(584, 502);
    window.show();
    return app.exec();
}
