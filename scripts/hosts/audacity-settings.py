"""Writes user presets into the settings Audacity keeps for its effects (pluginsettings.cfg), as a user
saves one in an effect's window; for scripts/hosts.sh.

usage: audacity-settings.py CFG PLUGIN preset NAME "name=value ..."   an LV2 effect's controls by symbol, in their units
       audacity-settings.py CFG PLUGIN preset-state NAME FILE          a VST2 effect's preset: the plug-in's saved state

An LV2 preset holds every control, those not given at their defaults. Audacity writes each effect's settings
at its first start; the presets go in beside them.
"""
import base64
import re
import sys


def fail(message):
    sys.exit(f"audacity-settings: {message}")


def read_sections(path):
    """The file as (header, lines) in order; the header of the first part is None."""
    sections, header, lines = [], None, []
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("["):
                sections.append((header, lines))
                header, lines = line, []
            else:
                lines.append(line)
    sections.append((header, lines))
    return sections


def effect_id(header):
    """The effect's id a section header names, decoded, with the rest of its path."""
    found = re.match(r"\[pluginsettings/base64\\:([^\]/]+)(/[^\]]*)?\]$", header or "")
    if not found:
        return None, None
    encoded = found.group(1).replace("\\=", "=")
    try:
        return base64.b64decode(encoded + "=" * (-len(encoded) % 4)).decode("utf-8", "replace"), found.group(2) or ""
    except ValueError:
        return None, None


def find(sections, family, plugin, path):
    for index, (header, _) in enumerate(sections):
        name, rest = effect_id(header)
        if name and name.startswith(f"Effect_{family}_") and name.endswith(f"_{plugin}") and rest == path:
            return index
    fail(f"no {path} of the {family} effect {plugin} (has Audacity started once with it?)")


def value_of(lines, key):
    for line in lines:
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    return None


def parameters(text):
    return re.findall(r'([^\s=]+)="([^"]*)"', text or "")


def main():
    if len(sys.argv) != 6 or sys.argv[3] not in ("preset", "preset-state"):
        fail(__doc__.strip().split("\n\n")[1])
    path, plugin, command, name, given = sys.argv[1:6]
    family = "LV2" if command == "preset" else "VST"
    sections = read_sections(path)
    defaults = sections[find(sections, family, plugin, "/private/FactoryDefaults")]
    if family == "LV2":
        known = dict(parameters(value_of(defaults[1], "Parameters")))
        for setting in given.split():
            key, value = setting.split("=", 1)
            if key not in known:
                fail(f"{plugin} has no control {key}")
            known[key] = value
        lines = ["Parameters=" + " ".join(f'{key}="{value}"' for key, value in sorted(known.items()))]
    else:
        with open(given, "rb") as f:
            lines = ["Chunk=" + base64.b64encode(f.read()).decode("ascii")]
        lines += [line for line in defaults[1] if line.split("=")[0] in ("UniqueID", "Version", "Elements")]
    header = defaults[0].replace("/private/FactoryDefaults]", f"/private/UserPresets/{name}]")
    sections = [section for section in sections if section[0] != header]
    sections.append((header, lines + [""]))
    text = []
    for section_header, section_lines in sections:
        text += ([section_header] if section_header is not None else []) + section_lines
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(text))


main()
