#include "FuzzCheck.h"
#include "Platform/ScriptShape.h"
#include "TarnwallApp/Services/BrowserScripts.h"

#include <cstdint>

namespace {
const QString kBrowser = QStringLiteral("com.google.Chrome");
} // namespace

// The interpreter of the engine's two scripts. As script text, any input is one of the two
// shapes or nothing; as an address, the script that sets it reads back the very same address.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    if (const std::optional<ScriptCommand> command = ScriptShape::parse(text))
        fuzzRequire(command->action == ScriptCommand::Action::SetURL || command->url.isEmpty(),
                    "a read script that carries an address", bytes);

    const std::optional<QString> script = BrowserScripts::setActiveTabURL(kBrowser, text);
    fuzzRequire(script.has_value(), "no script for a supported browser", bytes);
    const std::optional<ScriptCommand> command = ScriptShape::parse(*script);
    fuzzRequire(command.has_value(), "the engine's own script is not understood", bytes);
    fuzzRequire(command->action == ScriptCommand::Action::SetURL, "the engine's set script reads", bytes);
    fuzzRequire(command->url == text, "the address changed on the way through the script", bytes);
    return 0;
}
