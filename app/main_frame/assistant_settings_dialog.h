#pragma once

// Help > Assistant Settings: the assistant service's https:// address, its access key and
// an optional bundle of certificate authorities. The stored key is never put into the
// dialog: its field is masked and starts empty, and leaving it empty keeps the stored key.

#include "app/update/assistant_request.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

namespace app {

class AssistantSettingsDialog : public wxDialog {
public:
    AssistantSettingsDialog(wxWindow* parent, const assistant_service_t& stored);

    // The settings as edited; the key is the typed one, else the stored one unless
    // "Forget the stored key" is ticked.
    assistant_service_t edited() const;

    wxTextCtrl* url_field = nullptr;
    wxTextCtrl* key_field = nullptr;
    wxTextCtrl* ca_field = nullptr;
    wxCheckBox* forget_key = nullptr; // null when no key is stored

private:
    std::string m_stored_key;
};

} // namespace app
