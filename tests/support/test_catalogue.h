#pragma once

// A translation catalogue made in memory: a few original texts and their German words,
// installed as the toolkit's translations while the object lives (or until dropped).

#include <wx/arrstr.h>
#include <wx/translation.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace test_support {

// The bytes of a GNU message catalogue (.mo) with `entries` (original → translation,
// UTF-8) and the header that names the character set.
inline std::string mo_file(std::map<std::string, std::string> entries)
{
    entries[""] = "Content-Type: text/plain; charset=UTF-8\n";
    const auto n = std::uint32_t(entries.size());
    std::string out;
    const auto put = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    const std::uint32_t originals = 28, translations = originals + 8 * n;
    const std::uint32_t text = translations + 8 * n;
    put(0x950412de);
    put(0);
    put(n);
    put(originals);
    put(translations);
    put(0);
    put(text);
    // Both tables point into one text area after them: originals first, then translations.
    std::string original_texts, translated_texts;
    for (const auto& [from, to] : entries)
        original_texts += from + '\0';
    std::uint32_t at = text;
    for (const auto& [from, to] : entries) {
        put(std::uint32_t(from.size()));
        put(at);
        at += std::uint32_t(from.size()) + 1;
    }
    for (const auto& [from, to] : entries) {
        put(std::uint32_t(to.size()));
        put(at);
        at += std::uint32_t(to.size()) + 1;
        translated_texts += to + '\0';
    }
    return out + original_texts + translated_texts;
}

class scoped_catalogue_t {
public:
    explicit scoped_catalogue_t(const std::map<std::string, std::string>& entries)
    {
        auto* translations = new wxTranslations;
        translations->SetLoader(new loader_t(mo_file(entries)));
        translations->SetLanguage("de");
        translations->AddCatalog("lumivex_test");
        wxTranslations::Set(translations);
    }
    ~scoped_catalogue_t() { drop(); }
    scoped_catalogue_t(const scoped_catalogue_t&) = delete;
    scoped_catalogue_t& operator=(const scoped_catalogue_t&) = delete;

    // Back to no translations: every text is its own original again.
    void drop() { wxTranslations::Set(nullptr); }

private:
    class loader_t : public wxTranslationsLoader {
    public:
        explicit loader_t(std::string data) : m_data(std::move(data)) {}
        wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
        {
            if (lang != "de")
                return nullptr;
            return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(m_data.data(), m_data.size()), domain);
        }
        wxArrayString GetAvailableTranslations(const wxString&) const override
        {
            wxArrayString languages;
            languages.Add("de");
            return languages;
        }

    private:
        std::string m_data;
    };
};

} // namespace test_support
