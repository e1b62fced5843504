// The yardstick of the start-up bench: a Qt 6 widget program that shows one empty window of the
// calculator's starting client size and does nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare_widget"));
  window.resize(178, 186);
  window.show();
  return QApplication::exec();
}
