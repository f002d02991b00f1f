// Starts like a Tarnwall program and says which language it chose and how one text reads, so
// that a test can try the locale variables a real start would see.
#include "Shared/InterfaceLanguage.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const InterfaceLanguage::Language language = InterfaceLanguage::installForSystem();
    const QString text = QCoreApplication::translate("BlockPage", "已被 Tarnwall 屏蔽");
    std::printf("%s\n%s\n", language == InterfaceLanguage::Language::English ? "english" : "chinese",
                text.toUtf8().constData());
    return 0;
}
