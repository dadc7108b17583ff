#include "app/ui/progress_dialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <system_error>

namespace app {

ProgressDialog::ProgressDialog(const wxString& title, const wxString& message, std::int64_t range, wxWindow* parent, int flags)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSTAY_ON_TOP), m_range(range)
{
    SetMinSize(wxSize(500, -1));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(5);
    m_message_line = new wxStaticText(this, wxID_ANY, message);
    sizer->Add(m_message_line, 0, wxALL | wxEXPAND, 8);
    m_gauge = new wxGauge(this, wxID_ANY, gauge_range, wxDefaultPosition, wxSize(300, -1), wxGA_HORIZONTAL);
    sizer->Add(m_gauge, 0, wxALL | wxEXPAND, 8);
    if (flags & 1) {
        auto* buttons = new wxStdDialogButtonSizer();
        buttons->AddButton(new wxButton(this, wxID_CANCEL));
        buttons->Realize();
        sizer->Add(buttons, 0, wxALL | wxEXPAND, 8);
    }
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();
    Bind(wxEVT_BUTTON, &ProgressDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_IDLE, &ProgressDialog::OnIdle, this);
}

ProgressDialog::~ProgressDialog()
{
    // run() always joins; this only guards a dialog destroyed from inside its own loop.
    if (m_thread.joinable())
        m_thread.join();
}

int ProgressDialog::gauge_position(std::int64_t value, std::int64_t range)
{
    if (value == range)
        return gauge_range;
    const double position = static_cast<double>(value) / static_cast<double>(range) * gauge_range;
    // NaN (0 / 0 cannot happen: value == range above) and infinities clamp like the rest.
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(gauge_range)));
}

bool ProgressDialog::update(std::int64_t value, const wxString& message)
{
    if (!m_running)
        return !m_cancelled;
    if (!m_cancelled) {
        m_value = value;
        {
            std::lock_guard lock(m_message_mutex);
            m_message = message;
        }
        const int position = gauge_position(value, m_range);
        CallAfter([this, position] { m_gauge->SetValue(position); });
        // A report taken just before a cancel reaches the GUI after it: it must not
        // put its text over "Canceling...".
        CallAfter([this, message] {
            if (!m_cancelled)
                m_message_line->SetLabel(message);
        });
    }
    if (value == m_range || value < 0) {
        // Only one closing report is taken, even when two threads race to make it.
        if (m_running.exchange(false))
            CallAfter([this, code = value < 0 ? wxCANCEL : wxOK] {
                if (IsModal())
                    EndModal(code);
            });
    }
    return !m_cancelled;
}

void ProgressDialog::run_job(std::function<void()> job)
{
    try {
        job();
    } catch (...) {
        m_job_error = std::current_exception();
        update(-1, wxString::FromUTF8(m_failed_text));
    }
}

bool ProgressDialog::run(std::function<void()> job)
{
    m_job = std::move(job);
    m_failed_text = _("Failed").utf8_string(); // translated here: the job's thread reports it
    m_started = false;
    m_job_error = nullptr;
    // Reset before the dialog shows: a Cancel pressed before the job's thread starts
    // must reach the job, not be cleared when it starts.
    reset();
    ShowModal();
    if (!m_thread.joinable())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    m_thread.join();
    m_job = nullptr;
    m_running = false;
    if (m_job_error)
        std::rethrow_exception(std::exchange(m_job_error, nullptr));
    return !m_cancelled;
}

void ProgressDialog::reset()
{
    m_value = 0;
    {
        std::lock_guard lock(m_message_mutex);
        m_message.clear();
    }
    m_cancelled = false;
    m_running = true;
}

bool ProgressDialog::wait()
{
    ShowModal();
    m_running = false;
    return !m_cancelled;
}

wxString ProgressDialog::get_message() const
{
    std::lock_guard lock(m_message_mutex);
    return m_message;
}

void ProgressDialog::OnCancel(wxCommandEvent&)
{
    m_cancelled = true;
    m_message_line->SetLabel(_("Canceling..."));
}

void ProgressDialog::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_job || m_started)
        return;
    m_started = true;
    // Queued, so the thread starts after the modal loop is up and after anything
    // already queued.
    CallAfter([this, job = m_job] { m_thread = std::thread(&ProgressDialog::run_job, this, job); });
}

} // namespace app
