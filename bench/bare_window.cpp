// The yardstick for bench_startup: a plain Qt Widgets program that shows a
// 400x144 window with the controls of the main window (labels, two combo
// boxes, three flat tool buttons, two push buttons, two panels), laid out the
// same way, with Qt's own fonts and no images, files or database.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(
      QStringLiteral("Configurar a conex\u00e3o com o Banco de Dados"));
  window.resize(400, 144);

  QFrame panel(&window);
  panel.setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel.setGeometry(0, 0, 400, 144);

  QLabel heading(QStringLiteral("Escolha a r\u00e1dio"), &panel);
  heading.setGeometry(18, 20, 110, 16);
  QLabel support(QStringLiteral("D\u00favidas ou problemas? Fale com o "
                                "suporte t\u00e9cnico da sua emissora."),
                 &panel);
  support.setGeometry(17, 119, 359, 13);

  QToolButton add(&panel), edit(&panel), remove(&panel);
  add.setGeometry(150, 21, 19, 17);
  remove.setGeometry(170, 21, 19, 17);
  edit.setGeometry(190, 21, 19, 17);
  for (QToolButton *b : {&add, &edit, &remove}) {
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
  }

  QComboBox hosts(&panel), names(&panel);
  for (QComboBox *c : {&hosts, &names}) {
    c->setEditable(true);
    c->setGeometry(17, 39, 194, 21);
  }

  QPushButton connect(QStringLiteral("&Conectar"), &panel);
  connect.setGeometry(214, 31, 91, 29);
  QPushButton close(QStringLiteral("&Fechar"), &panel);
  close.setGeometry(305, 31, 81, 29);
  for (QPushButton *b : {&connect, &close})
    b->setCursor(Qt::PointingHandCursor);
  QObject::connect(&close, &QPushButton::clicked, &window, &QWidget::close);

  QLabel status(QStringLiteral("Desconectado..."), &panel);
  status.setFrameStyle(QFrame::Panel | QFrame::Sunken);
  status.setAlignment(Qt::AlignCenter);
  status.setGeometry(16, 71, 370, 35);

  window.show();
  return app.exec();
}
