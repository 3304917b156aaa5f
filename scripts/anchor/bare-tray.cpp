// The anchor scripts/measure-idle sets beside Tumbolt: the least a Qt 6 tray
// program holds. A tray icon whose click shows or hides a plain 320 × 470
// window, as Tumbolt's icon does with its panel.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QPixmap pixmap(44, 44);
    pixmap.fill(Qt::darkGray);
    QSystemTrayIcon icon{QIcon(pixmap)};
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.resize(320, 470);
    // One line of text: the panel shows text too, so the fonts are loaded.
    QLabel label(QStringLiteral("Hello from the tray"), &window);
    QObject::connect(&icon, &QSystemTrayIcon::activated, &window,
                     [&window] { window.setVisible(!window.isVisible()); });
    icon.show();
    return app.exec();
}
