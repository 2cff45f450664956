// What the line rules need from the rest of the monitor: the repeater
// messages, the recording chain, the line's clearing, the mixer volume
// and the watchdog. The monitor implements it; tests record the calls.
#pragma once

#include <QString>

namespace tivor::monitor {

// The switch of the "TCP/IP - Serviço Externo" page that gates a message.
enum class EventSwitch {
    Unconditional, // sent even while the line's TCP/IP box is off
    Always,        // sent whenever the line's TCP/IP box is on
    SendDtmf,      // "Teclas DTMF, digitadas e recebidas, em tempo real"
    SendFormatted, // "Número identificado formatado -> tipo+ddd+fone: x(xx)xxxx-xxxx "
    IndexPhone,    // "DDD+Fone sem formatação (para pesquisa em base de dados)"
    Ring,          // "RING (toque da campainha) e DIALTONE (tom de discar) "
    DialledNumber, // "Número chamado (chamadas efetuadas)"
    FileName,      // the name of the recording file
    DialledAndDtmf,      // "Número chamado" and the DTMF switch
    DialledAndFormatted, // "Número chamado" and the formatted-number switch
};

class LineHooks {
public:
    virtual ~LineHooks() = default;
    // line: 1 or 2 of the pair. The monitor sends only while the line's
    // link is on and the switch is ticked.
    virtual void send(int line, const QString &text, EventSwitch gate) = 0;
    // The line's "Ativar o envio por TCP/IP " box.
    virtual bool linkOn(int line) = 0;
    virtual void stopRecording(int line, const QString &reason) = 0;
    virtual void startRecording(int line) = 0;
    virtual void enableBitRate(int line) = 0; // the line's bit-rate list may be changed again
    virtual void resumeRecording(int line) = 0;
    virtual void startArming(int line) = 0; // the arming timer of the recording rules
    virtual void stopArming(int line) = 0;
    virtual void clearLine(int line) = 0;   // "Limpar": the line's call is forgotten
    virtual void applyVolume() = 0;         // the volume slider, once more, to the mixer
    virtual void autoVolume(int line, int levelDb) = 0; // a dial tone was read at this level
    virtual void resetWatchdog() = 0;

    // For the identification of an incoming number.
    virtual void writeTextFiles(int line, const QString &numberIndex) = 0; // "Gerar arquivos txt ..."
    virtual void checkPrivateNumbers() = 0; // both lines of the pair against the private list
    virtual QString callStartTime(int line) = 0; // set when the line's recording starts
    virtual QString recordIdentifier(int line) = 0;

    // A dialled number was completed: a recording in progress takes the
    // name of the dialled call, or a recording starts.
    virtual void dialledCall(int line, const QString &area, const QString &phone) = 0;
    // How long the line's recording in progress has run.
    virtual int recordingSeconds(int line) = 0;
    virtual bool isPrivateNumber(const QString &number) = 0;
};

} // namespace tivor::monitor
