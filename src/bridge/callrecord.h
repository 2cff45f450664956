// The current call of the bridge window: what the phone reported in its
// last registration or call message, delivered and then cleared.
#pragma once

#include <QString>

namespace tivor::bridge {

struct CallRecord {
    QString IP; // address the phone reports for itself
    QString PO; // port the phone reports
    QString DI; // device or channel name
    QString DIx; // origin delivered with the number: "CELULAR" or a service's origin
    QString VER; // Android version
    QString IMEI;
    QString ORIGEM; // origin with " - (Voz)" or " - (Texto)"
    QString MENSAGEM; // text of a text call
    QString FONE; // the number, normalised and formatted
    bool CADASTRO = false; // a registration asks for its confirmation
    bool CHAMADA_EFETUADA = false; // outgoing call
    bool CHAMADA_RECEBIDA = false; // incoming call

    bool isCall() const { return CHAMADA_EFETUADA || CHAMADA_RECEBIDA; }
    bool operator==(const CallRecord &) const = default;
};

} // namespace tivor::bridge
