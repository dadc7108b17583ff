/*
 * Holds the extension sets each import compares file names with, and the file-dialog wildcards as
 * pairs of descriptions and patterns. case_blind_filter rewrites a wildcard so that upper-case
 * extensions match where the dialog compares case-sensitively.
 */
#include "app/core/text/import_formats.h"

#include <wx/arrstr.h>

namespace app {

// Wide strings, so the set can be compared with wide file names without conversion.
const std::set<std::wstring> texture_image_extensions = {
    L".bmp", L".exr", L".hdr", L".jpeg", L".jpg", L".png", L".tga", L".tif", L".tiff",
};

// Besides .ies, the set keeps the two HDR image formats.
const std::set<std::string> ies_import_extensions = {".exr", ".hdr", ".ies"};

const std::set<std::string> image_import_extensions = {
    ".bmp", ".exr", ".hdr", ".jpeg", ".jpg", ".png", ".tga", ".tif", ".tiff",
};

const std::set<std::string> model_import_extensions = {
    ".3dm", ".3ds", ".ase", ".dae", ".dxf", ".fbx", ".obj", ".ply", ".skp", ".stl", ".x",
};

// Description and pattern pairs joined by "|". The first description lists ".blen" without
// its asterisk; users have seen that text, so it stays.
const wxString model_import_filter =
    "All Model Files (*.fbx;*.3dm;*.skp;*.obj;*.dae;*.dxf;*.stl;*.3ds;*.ase;*.ply;*.x;.blen;*.3mf;"
    "*.lwo;*.dwg;*.wrl;*.xsi;*.c4d;*.max)"
    "|*.fbx;*.3dm;*.skp;*.obj;*.dae;*.dxf;*.stl;*.3ds;*.ase;*.ply;*.x;*.blen;*.3mf;*.lwo;*.dwg;*.wrl;"
    "*.xsi;*.c4d;*.max"
    "|FBX files (*.fbx)|*.fbx"
    "|Rhino files (*.3dm)|*.3dm"
    "|SketchUp files (*.skp)|*.skp"
    "|Wavefront OBJ files (*.obj)|*.obj"
    "|Collada files (*.dae)|*.dae"
    "|AutoCAD DXF files (*.dxf)|*.dxf"
    "|STereoLithography (*.stl)|*.stl"
    "|3D Studio files (*.3ds;*.ase)|*.3ds;*.ase"
    "|Standford files (*.ply)|*.ply"
    "|DirectX files (*.x)|*.x"
    "|Blender files (*.blen)|*.blen"
    "|3d Printing files (*.3mf)|*.3mf"
    "|Lightwave files (*.lwo)|*.lwo"
    "|AutoCAD DWG files (*.dwg)|*.dwg"
    "|WRML files (*.wrl)|*.wrl"
    "|Softimage files (*.xsi)|*.xsi"
    "|Cinema 4D files (*.c4d)|*.c4d"
    "|3DS Max files (*.max)|*.max";

const wxString asset_package_filter = "Asset Package Files (*.xml)|*.xml";

wxString case_blind_filter(const wxString& filter)
{
    // An escape character of '\0' turns escaping off, so a backslash in a pattern is kept as plain
    // text.
    const wxArrayString parts = wxSplit(filter, '|', '\0');
    wxArrayString out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // This assumes strict alternation: even parts are descriptions, odd parts are pattern
        // lists. "FBX files (*.fbx)|*.fbx" becomes "FBX files (*.fbx)|*.fbx;*.FBX".
        if (i % 2 == 0) { // a description
            out.push_back(parts[i]);
            continue;
        }
        wxArrayString patterns;
        for (const wxString& pattern : wxSplit(parts[i], ';', '\0')) {
            patterns.push_back(pattern);
            // A pattern with no lower-case letters is already its own upper case and is not added
            // twice.
            if (pattern.Upper() != pattern)
                patterns.push_back(pattern.Upper());
        }
        out.push_back(wxJoin(patterns, ';', '\0'));
    }
    return wxJoin(out, '|', '\0');
}

// The first pattern list also takes *.ies, though its description does not name it.
const wxString texture_file_filter =
    "All image files (*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.exr;*.hdr)|*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.exr;"
    "*.hdr;*.ies|All HDRI files (*.exr;*.hdr)|*.exr;*.hdr|JPEG files (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG files "
    "(*.png)|*.png|BMP files (*.bmp)|*.bmp|TIFF files (*.tif;*.tiff)|*.tif;*.tiff|EXR files (*.exr)|*.exr|HDR "
    "files (*.hdr)|*.hdr|IES files (*.ies)|*.ies";

} // namespace app
