// Socket connections answered from a script beside the movie. The player opens no network
// connection; a movie in a folder that holds `socket.json` talks to the other end that file
// describes instead, which lets socket movies run offline. The file is a list of steps the other
// end takes in order:
//   {"type": "Send", "payload": [bytes]}  sends those bytes;
//   {"type": "Receive", "payload": [...]} waits until the movie has sent that many bytes more;
//   {"type": "WaitForDisconnect"}        waits until the movie closes the connection;
//   {"type": "Disconnect"}               hangs up.
// Every step that need not wait is taken each time the movie's side asks what arrived.

#include "swf/runtime/script_stage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace swf {
namespace {

struct Step {
    enum Kind { Send, Receive, WaitForDisconnect, Disconnect } kind = Send;
    QByteArray payload;
};

class ScriptedPeer final : public avm1::SocketPeer {
public:
    explicit ScriptedPeer(std::vector<Step> steps) : steps_(std::move(steps)) {}

    QByteArray receive(bool& hungUp) override
    {
        QByteArray out;
        while (next_ < steps_.size() && !hungUp_) {
            const Step& step = steps_[next_];
            if (step.kind == Step::Send) {
                out += step.payload;
            } else if (step.kind == Step::Receive) {
                if (received_ < step.payload.size())
                    break;
                received_ -= step.payload.size();
            } else if (step.kind == Step::WaitForDisconnect) {
                if (!closedByMovie_)
                    break;
            } else {
                hungUp_ = true;
            }
            ++next_;
        }
        hungUp = hungUp_;
        return out;
    }
    void send(const QByteArray& bytes) override { received_ += bytes.size(); }
    void close() override { closedByMovie_ = true; }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    qsizetype received_ = 0;
    bool closedByMovie_ = false;
    bool hungUp_ = false;
};

// The steps of a socket script; nothing when the text is not one.
std::optional<std::vector<Step>> parseSteps(const QByteArray& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isArray())
        return std::nullopt;
    std::vector<Step> steps;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString type = o.value(QStringLiteral("type")).toString();
        Step step;
        if (type == QLatin1String("Send"))
            step.kind = Step::Send;
        else if (type == QLatin1String("Receive"))
            step.kind = Step::Receive;
        else if (type == QLatin1String("WaitForDisconnect"))
            step.kind = Step::WaitForDisconnect;
        else if (type == QLatin1String("Disconnect"))
            step.kind = Step::Disconnect;
        else
            return std::nullopt;
        for (const QJsonValue& b : o.value(QStringLiteral("payload")).toArray())
            step.payload.append(char(b.toInt() & 0xFF));
        steps.push_back(std::move(step));
    }
    return steps;
}

} // namespace

std::unique_ptr<avm1::SocketPeer> ScriptStage::openSocket(const QString& /*host*/, int /*port*/)
{
    const std::optional<QByteArray> script = loadLocalFile(QStringLiteral("socket.json"));
    if (!script)
        return nullptr;
    std::optional<std::vector<Step>> steps = parseSteps(*script);
    if (!steps)
        return nullptr;
    return std::make_unique<ScriptedPeer>(std::move(*steps));
}

} // namespace swf
