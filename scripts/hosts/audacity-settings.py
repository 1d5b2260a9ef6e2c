"""Reads and writes the settings Audacity keeps for an effect between starts (its pluginsettings.cfg, the
effect's CurrentSettings, which it loads when it starts and uses when a script applies the effect without
values); for scripts/hosts.sh.

usage: audacity-settings.py CFG LV2|VST PLUGIN set "name=value ..."   LV2: the values in the port's units
       audacity-settings.py CFG VST PLUGIN set-chunk FILE               VST: the plug-in's own state
       audacity-settings.py CFG LV2|VST PLUGIN get                      prints "shown name value" lines

LV2 settings are every control by symbol; a VST2 effect's are the plug-in's chunk, whose values it prints
normalised, as VST hosts set them.
"""
import base64
import re
import sys
import xml.etree.ElementTree as ET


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


def chunk_values(encoded):
    data = base64.b64decode(encoded)
    if data[:4] != b"VC2!":
        fail("the chunk is not the plug-in's state")
    size = int.from_bytes(data[4:8], "little")
    root = ET.fromstring(data[8:8 + size].rstrip(b"\0").decode("utf-8"))
    return [(key, value) for key, value in root.attrib.items() if key not in ("pluginVersion", "presetName")]


def main():
    if len(sys.argv) < 5 or sys.argv[2] not in ("LV2", "VST"):
        fail(__doc__.strip().split("\n\n")[1])
    path, family, plugin, command = sys.argv[1:5]
    sections = read_sections(path)
    current = find(sections, family, plugin, "/private/CurrentSettings")
    header, lines = sections[current]
    if command == "get":
        if family == "LV2":
            values = parameters(value_of(lines, "Parameters"))
        else:
            values = chunk_values(value_of(lines, "Chunk") or fail("no chunk in the settings"))
        for key, value in values:
            print(f"shown {key} {value}")
        return
    if command == "set" and family == "LV2" and len(sys.argv) == 6:
        defaults = value_of(sections[find(sections, family, plugin, "/private/FactoryDefaults")][1], "Parameters")
        wanted = dict(setting.split("=", 1) for setting in sys.argv[5].split())
        known = dict(parameters(defaults))
        for key in wanted:
            if key not in known:
                fail(f"{plugin} has no control {key}")
        known.update(wanted)
        line = "Parameters=" + " ".join(f'{key}="{value}"' for key, value in sorted(known.items()))
        lines = [entry for entry in lines if not entry.startswith("Parameters=")]
        lines.insert(0, line)
    elif command == "set-chunk" and family == "VST" and len(sys.argv) == 6:
        with open(sys.argv[5], "rb") as f:
            chunk = base64.b64encode(f.read()).decode("ascii")
        lines = [entry for entry in lines if not entry.startswith("Chunk=")]
        lines.insert(0, "Chunk=" + chunk)
    else:
        fail(f"unknown command '{command}' for {family}")
    sections[current] = (header, lines)
    text = []
    for section_header, section_lines in sections:
        text += ([section_header] if section_header is not None else []) + section_lines
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(text))


main()
