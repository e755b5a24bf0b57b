#!/usr/bin/python3
# Generates the intro's artwork (background, font sheet, credit strips, icon) as 8-bit BMPs, deterministically.
"""Paints every bitmap the intro embeds and checks each one after writing it.

Run with Debian's /usr/bin/python3 (it needs python3-pil):  /usr/bin/python3 tools/art/make_art.py
Output goes to resources/art/ next to this checkout's resources/ folder (or to --out DIR).

Every picture is built as a grid of RGB colours in which (0, 0, 0) means "transparent": the intro's
blits key on black, so black appears only where the stars are meant to show through, and every
visible colour, outlines and anti-aliased edges included, is kept away from black. Colours come from
small hand-made ramps, so each picture has at most 255 visible colours and is written exactly, with
no quantiser involved.
"""

import argparse
import math
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
BOLD_CONDENSED = os.path.join(FONT_DIR, "DejaVuSansCondensed-Bold.ttf")
SYMBOLS = os.path.join(FONT_DIR, "DejaVuSans.ttf")

BLACK = (0, 0, 0)

# The band of the background where the stars, the scroller and the strips show through.
BAND_TOP, BAND_BOTTOM = 370, 459

# Font sheet layout: 18 x 18 cells behind one-pixel grid lines, 16 x 6 cells for codes 32..127.
PITCH, COLUMNS, ROWS = 19, 16, 6  # an 18-pixel cell plus its grid line
GLYPH = 17  # the part of a cell the scroller copies
GRID_INDEX = 1
GRID_COLOUR = (84, 92, 132)

# 4 x 4 ordered-dither thresholds: the smooth gradients get the period's cross-hatched look.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


# ---------------------------------------------------------------------------------------------
# Colours

def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    return tuple(int(round(lerp(c0[i], c1[i], t))) for i in range(3))


def ramp(stops, count):
    """A list of `count` colours through the (position, colour) stops."""
    colours = []
    for i in range(count):
        t = i / (count - 1)
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if t <= p1:
                colours.append(mix(c0, c1, (t - p0) / (p1 - p0)))
                break
    return colours


def pick(colours, t, x, y):
    """The ramp colour for intensity t in 0..1, ordered-dithered between neighbouring entries."""
    index = int(math.floor(t * (len(colours) - 1) + (BAYER[y & 3][x & 3] + 0.5) / 16.0))
    return colours[min(len(colours) - 1, max(0, index))]


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def smoothstep(e0, e1, v):
    t = clamp01((v - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


WARM = ramp([(0.00, (30, 6, 16)), (0.15, (72, 12, 22)), (0.30, (132, 26, 16)), (0.45, (192, 58, 12)),
             (0.60, (234, 104, 18)), (0.75, (250, 154, 40)), (0.88, (255, 206, 102)),
             (1.00, (255, 246, 204))], 140)
CHROME_SKY = ramp([(0.0, (16, 22, 78)), (0.35, (46, 82, 170)), (0.7, (128, 178, 242)),
                   (1.0, (244, 250, 255))], 32)
CHROME_GROUND = ramp([(0.0, (56, 20, 40)), (0.35, (150, 62, 30)), (0.7, (236, 146, 60)),
                      (1.0, (255, 232, 170))], 32)
EXTRUSION = ramp([(0.0, (34, 10, 44)), (1.0, (122, 46, 92))], 24)
TITLE_OUTLINE = (22, 6, 26)


# ---------------------------------------------------------------------------------------------
# Writing 8-bit BMPs

def palettise(pixels, reserved=()):
    """Turns RGB pixels into (palette, indices): entry 0 black, then `reserved`, then the rest sorted."""
    reserved = list(reserved)
    visible = sorted(set(pixels) - {BLACK} - set(reserved))
    palette = [BLACK] + reserved + visible
    if len(palette) > 256:
        raise ValueError("%d colours do not fit an 8-bit palette" % len(palette))
    # Unused entries repeat the last colour so that black stays entry 0 alone.
    palette += [palette[-1]] * (256 - len(palette))
    lookup = {colour: index for index, colour in reversed(list(enumerate(palette)))}
    lookup[BLACK] = 0
    return palette, [lookup[p] for p in pixels]


def write_bmp8(path, width, height, palette, indices):
    stride = (width + 3) & ~3
    offset = 14 + 40 + 256 * 4
    size = offset + stride * height
    header = struct.pack("<2sIHHI", b"BM", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, stride * height, 2835, 2835, 256, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytes(indices[y * width:(y + 1) * width])
        rows.append(row + b"\0" * (stride - width))
    with open(path, "wb") as f:
        f.write(header + info + table + b"".join(rows))


def write_ico(path, bmp_path):
    """The icon resource of the Windows build: the same 8-bit picture as an .ico with an opaque mask."""
    with open(bmp_path, "rb") as f:
        bmp = f.read()
    info = bmp[14:14 + 40]
    width, height = struct.unpack("<ii", info[4:12])
    pixels = bmp[14 + 40:]
    # An icon's DIB counts the AND mask in its height; a clear mask (rows of 32-bit words) shows every pixel.
    mask = b"\0" * (((width + 31) // 32) * 4 * height)
    dib = info[:8] + struct.pack("<i", 2 * height) + info[12:20] + struct.pack("<I", 0) + info[24:] + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 8, len(dib), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + dib)


def save(path, width, height, pixels, reserved=()):
    assert len(pixels) == width * height
    palette, indices = palettise(pixels, reserved)
    write_bmp8(path, width, height, palette, indices)
    return palette, indices


# ---------------------------------------------------------------------------------------------
# Lettering: supersampled coverage turned into a few levels blended towards the outline colour

SUPER = 8


def ink_of(text, font_path, em, scale=SUPER):
    """Renders `text` at `em` pixels (times `scale`); returns the ink image and its height above the baseline."""
    font = ImageFont.truetype(font_path, int(round(em * scale)))
    left, top, right, bottom = font.getbbox(text, anchor="ls")
    pad = 4 * scale
    img = Image.new("L", (right - left + 2 * pad, bottom - top + 2 * pad), 0)
    ImageDraw.Draw(img).text((pad - left, pad - top), text, fill=255, font=font, anchor="ls")
    box = img.getbbox()
    if box is None:
        return None, 0
    baseline = pad - top
    return img.crop(box), baseline - box[1]


def fit_ink(ink, above, max_width, max_above, max_below, scale=SUPER):
    """Squeezes ink (in supersampled pixels) so it fits the width and the room above and below the baseline."""
    if ink.width > max_width * scale:
        ink = ink.resize((max_width * scale, ink.height), Image.BOX)
    if above < 0:
        # Marks that hang wholly under the baseline (the underscore) move up rather than shrink away.
        above = max(above, ink.height - max_below * scale)
    below = ink.height - above
    parts = []
    if above > 0:
        top = ink.crop((0, 0, ink.width, above))
        if above > max_above * scale:
            top = top.resize((ink.width, max_above * scale), Image.BOX)
        parts.append(top)
    if below > 0:
        low = ink.crop((0, above, ink.width, ink.height))
        if below > max_below * scale:
            low = low.resize((ink.width, max_below * scale), Image.BOX)
        parts.append(low)
    out = Image.new("L", (ink.width, sum(p.height for p in parts)), 0)
    y = 0
    for p in parts:
        out.paste(p, (0, y))
        y += p.height
    return out, min(above, max_above * scale)


def coverage_levels(hires, width, height):
    """Box-filters a supersampled ink canvas down to width x height levels 0..4 (0 = no ink)."""
    small = hires.resize((width, height), Image.BOX)
    levels = []
    for v in small.getdata():
        c = (v / 255.0) ** 0.75
        levels.append(0 if c < 0.14 else max(1, min(4, int(c * 4 + 0.5))))
    return levels


def dilate(mask, width, height, radius=1):
    img = Image.new("L", (width, height))
    img.putdata([255 if m else 0 for m in mask])
    grown = img.filter(ImageFilter.MaxFilter(2 * radius + 1))
    return [v > 0 for v in grown.getdata()]


def shade_text(levels, owner, width, height, fills, outline, shadow=None):
    """Colours coverage levels: inked pixels blend outline -> fill(row), a ring around them gets the outline.

    `owner[i]` picks the fill ramp (one colour per row) of pixel i; `shadow` adds a dark copy one pixel
    down and right behind the outline.
    """
    inked = [lv > 0 for lv in levels]
    ring = dilate(inked, width, height)
    pixels = [BLACK] * (width * height)
    if shadow is not None:
        for y in range(height - 1):
            for x in range(width - 1):
                if ring[y * width + x]:
                    pixels[(y + 1) * width + x + 1] = shadow
    for i, lv in enumerate(levels):
        y = i // width
        if lv:
            pixels[i] = mix(outline, fills[owner[i]][y], lv / 4.0)
        elif ring[i]:
            pixels[i] = outline
    return pixels


# ---------------------------------------------------------------------------------------------
# bitmap102: the font sheet

FONT_CAP = 14  # capitals fill rows 1..14 of the 17 x 17 glyph
FONT_SMALL_CAP = 10  # lower case is set as small capitals on the same baseline: no descenders to squash
FONT_BASE = 15  # the baseline: the line under row 14; row 15 takes tails, row 16 the outline


FONT_SKY = ramp([(0.0, (70, 110, 220)), (0.55, (176, 214, 255)), (1.0, (255, 255, 255))], 7)
FONT_GROUND = ramp([(0.0, (92, 40, 56)), (0.3, (196, 84, 34)), (0.7, (255, 170, 70)),
                    (1.0, (255, 236, 180))], 8)


def font_fill(cap):
    """Chrome for the scroller over a glyph `cap` rows tall: sky blue into white, a dark horizon, warm ground."""
    top = FONT_BASE - cap
    rows = []
    for y in range(GLYPH):
        v = clamp01((y - top + 0.5) / cap)
        if v < 0.5:
            rows.append(FONT_SKY[int(v * 2 * len(FONT_SKY))])
        else:
            rows.append(FONT_GROUND[min(len(FONT_GROUND) - 1, int((v - 0.5) * 2 * len(FONT_GROUND)))])
    return rows


FONT_OUTLINE = (20, 16, 58)


def glyph_for(code):
    """Text, font file and cap height of the glyph for a character code."""
    if code == 127:
        return "\u2605", SYMBOLS, FONT_CAP  # a star on the cell no text uses
    ch = chr(code)
    if "a" <= ch <= "z":
        return ch.upper(), BOLD, FONT_SMALL_CAP
    return ch, BOLD, FONT_CAP


def place_glyph(ink, above, scale=SUPER):
    """Fits ink into rows 1..15 and columns 1..15; returns it with its top-left corner in the glyph.

    Glyphs taller than the room shrink as a whole; tails that would leave the room lift the glyph
    rather than being squashed, so a comma keeps its shape.
    """
    room = (GLYPH - 2) * scale
    if ink.width > room:
        ink = ink.resize((room, ink.height), Image.BOX)
    if ink.height > room:
        above = above * room // ink.height
        ink = ink.resize((ink.width, room), Image.BOX)
    top = FONT_BASE * scale - above
    top = max(scale, min(top, (GLYPH - 1) * scale - ink.height))
    left = max(1, (GLYPH * scale - ink.width) // (2 * scale)) * scale
    return ink, left, top


def font_glyph(code):
    """The 17 x 17 RGB pixels of one glyph."""
    size = GLYPH * SUPER
    canvas = Image.new("L", (size, size), 0)
    text, path, cap = glyph_for(code)
    if code != 32:
        ink, above = ink_of(text, path, cap_em(BOLD, cap))
        if ink is not None:
            ink, left, top = place_glyph(ink, above)
            canvas.paste(ink, (left, top))
    levels = coverage_levels(canvas, GLYPH, GLYPH)
    fills = [font_fill(cap)]
    return shade_text(levels, [0] * len(levels), GLYPH, GLYPH, fills, FONT_OUTLINE)


def make_font_sheet():
    width, height = 320, 200
    pixels = [BLACK] * (width * height)
    grid_right, grid_bottom = COLUMNS * PITCH, ROWS * PITCH
    for y in range(grid_bottom + 1):
        for x in range(grid_right + 1):
            if x % PITCH == 0 or y % PITCH == 0:
                pixels[y * width + x] = GRID_COLOUR
    for code in range(32, 128):
        column, row = (code - 32) % COLUMNS, (code - 32) // COLUMNS
        x0, y0 = 1 + PITCH * column, 1 + PITCH * row
        glyph = font_glyph(code)
        for gy in range(GLYPH):
            for gx in range(GLYPH):
                pixels[(y0 + gy) * width + x0 + gx] = glyph[gy * GLYPH + gx]
    return width, height, pixels


def check_font_sheet(width, height, indices):
    """The grid is index 1 exactly on its lines; glyphs stay inside the top-left 17 x 17 of their cells."""
    grid_right, grid_bottom = COLUMNS * PITCH, ROWS * PITCH
    inked = set()
    for y in range(height):
        for x in range(width):
            v = indices[y * width + x]
            on_grid = x <= grid_right and y <= grid_bottom and (x % PITCH == 0 or y % PITCH == 0)
            if on_grid:
                assert v == GRID_INDEX, "grid pixel (%d, %d) is %d" % (x, y, v)
                continue
            assert v != GRID_INDEX, "grid colour off the grid at (%d, %d)" % (x, y)
            inside = x < grid_right and y < grid_bottom and x % PITCH < 1 + GLYPH and y % PITCH < 1 + GLYPH
            assert v == 0 or inside, "ink outside a glyph area at (%d, %d)" % (x, y)
            if v:
                inked.add(((y // PITCH) * COLUMNS) + x // PITCH)
    assert 0 not in inked, "the space glyph must stay empty"
    missing = [32 + g for g in range(1, COLUMNS * ROWS) if g not in inked]
    assert not missing, "glyphs without ink: %s" % missing


# ---------------------------------------------------------------------------------------------
# bitmaps 103..106: text strips

STRIP_HEIGHT = 20
STRIP_BASE = 16  # caps fill rows 2..15; row 16 takes overshoot, 17 the outline, 18 the shadow
STRIP_CAP = 14
STRIP_OUTLINE = (26, 12, 40)
STRIP_SHADOW = (58, 26, 62)

GOLD_ROWS = ramp([(0.0, (255, 250, 214)), (0.25, (255, 222, 120)), (0.5, (240, 150, 40)),
                  (0.56, (150, 56, 30)), (0.75, (230, 118, 40)), (1.0, (255, 214, 150))], STRIP_HEIGHT)
CHROME_ROWS = ramp([(0.0, (60, 96, 210)), (0.3, (150, 196, 255)), (0.5, (250, 252, 255)),
                    (0.56, (74, 46, 92)), (0.75, (196, 110, 70)), (1.0, (255, 230, 190))], STRIP_HEIGHT)
STAR_ROWS = ramp([(0.0, (255, 255, 255)), (0.5, (255, 240, 120)), (1.0, (255, 150, 40))], STRIP_HEIGHT)


def cap_em(font_path, cap):
    """The em size at which capital letters of the font are `cap` pixels tall."""
    ink, above = ink_of("H", font_path, 100.0, 1)
    return cap * 100.0 / above


def make_strip(width, segments, font_path):
    """One strip: `segments` is a list of (text, row colours, font); caps STRIP_CAP tall, centred."""
    em = cap_em(font_path, STRIP_CAP)
    inks = []
    for text, fill, path in segments:
        use = path or font_path
        size = em if use == font_path else cap_em(use, STRIP_CAP) * 1.05
        ink, above = ink_of(text, use, size)
        inks.append((ink, above, fill))
    gap = 5 * SUPER
    total = sum(i.width for i, _, _ in inks) + gap * (len(inks) - 1)
    room = (width - 4) * SUPER
    squeeze = min(1.0, room / total)
    canvas = Image.new("L", (width * SUPER, STRIP_HEIGHT * SUPER), 0)
    owners = []
    x = ((width * SUPER - int(total * squeeze)) // (2 * SUPER)) * SUPER
    for ink, above, fill in inks:
        w = max(1, int(ink.width * squeeze))
        if w != ink.width:
            ink = ink.resize((w, ink.height), Image.BOX)
        ink, above = fit_ink(ink, above, width - 2, STRIP_BASE - 2, STRIP_HEIGHT - 3 - STRIP_BASE)
        canvas.paste(ink, (x, STRIP_BASE * SUPER - above), ink)
        owners.append((x // SUPER, (x + w + gap // 2) // SUPER, fill))
        x += w + int(gap * squeeze)
    levels = coverage_levels(canvas, width, STRIP_HEIGHT)
    fills = [fill for _, _, fill in owners]
    owner = []
    for i in range(width * STRIP_HEIGHT):
        px = i % width
        k = 0
        while k + 1 < len(owners) and px >= owners[k][1]:
            k += 1
        owner.append(k)
    return shade_text(levels, owner, width, STRIP_HEIGHT, fills, STRIP_OUTLINE, STRIP_SHADOW)


def check_strip(width, indices):
    """A strip keeps a clear edge all round, so none of its lettering is cut off."""
    edge = [i for i in range(width * STRIP_HEIGHT)
            if i < width or i >= width * (STRIP_HEIGHT - 1) or i % width in (0, width - 1)]
    assert all(indices[i] == 0 for i in edge), "lettering touches the edge of a strip"
    assert any(indices), "an empty strip"


def credit(width, role, name, font_path):
    return make_strip(width, [(role, GOLD_ROWS, None), ("\u2605", STAR_ROWS, SYMBOLS),
                              (name, CHROME_ROWS, None)], font_path)


# ---------------------------------------------------------------------------------------------
# bitmap101: the background

WIDTH, HEIGHT = 640, 480
HORIZON = 300
FLOOR_END = 366
SUN_X, SUN_Y, SUN_R = 468, 300, 84  # right of centre: the cubes turn over the calmer left
TITLE_BOX = (22, 22, 618, 142)  # the letters' own box, before extrusion and outline
DEPTH = 9
ROW_SPAN = 90.0  # depth of the nearest line of the floor grid, in rows below the horizon
COLUMN_STEP = 2.2  # spread of the floor's converging lines per row of depth


def title_masks():
    """Letters, extrusion depth and outline of the title, as per-pixel lists over the whole picture."""
    ink, _ = ink_of("TARNWICK", BOLD, 150.0, 4)
    # A forward lean, as the period's logos liked.
    lean = 0.18
    sheared = ink.transform((ink.width + int(lean * ink.height), ink.height), Image.AFFINE,
                            (1, -lean, lean * ink.height, 0, 1, 0), resample=Image.BILINEAR)
    x0, y0, x1, y1 = TITLE_BOX
    small = sheared.resize((x1 - x0, y1 - y0), Image.BOX)
    layer = Image.new("L", (WIDTH, HEIGHT), 0)
    layer.paste(small, (x0, y0))
    letters = [v >= 128 for v in layer.getdata()]

    depth = [0] * (WIDTH * HEIGHT)
    for k in range(DEPTH, 0, -1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if letters[y * WIDTH + x]:
                    depth[(y + k) * WIDTH + x + k] = k
    solid = [a or d > 0 for a, d in zip(letters, depth)]
    ring = dilate(solid, WIDTH, HEIGHT, 2)
    outline = [r and not s for r, s in zip(ring, solid)]

    # Bevel light from the top left: the gradient of the blurred letters points inwards at the edges.
    blurred = layer.point(lambda v: 255 if v >= 128 else 0).filter(ImageFilter.GaussianBlur(2.2))
    b = list(blurred.getdata())
    bevel = [0.0] * (WIDTH * HEIGHT)
    for y in range(y0 - 2, y1 + 2):
        for x in range(x0 - 2, x1 + 2):
            i = y * WIDTH + x
            if letters[i]:
                gx = b[i + 1] - b[i - 1]
                gy = b[i + WIDTH] - b[i - WIDTH]
                bevel[i] = (gx + gy) / 255.0

    shadow_src = Image.new("L", (WIDTH, HEIGHT))
    shadow_src.putdata([255 if s else 0 for s in ring])
    shadow = Image.new("L", (WIDTH, HEIGHT), 0)
    shadow.paste(shadow_src, (12, 14))
    shadow = list(shadow.filter(ImageFilter.GaussianBlur(5)).getdata())
    return letters, depth, outline, bevel, shadow


def ridge(x):
    """Top of the distant mountains at column x; lower in front of the sun."""
    h = 30 + 14 * math.sin(x / 47.0 + 0.7) + 9 * math.sin(x / 19.0 + 2.1) + 4 * math.sin(x / 7.1)
    h *= 0.25 + 0.75 * smoothstep(40, 190, abs(x - SUN_X))
    return HORIZON - max(2.0, h)


def sky(x, y):
    v = y / float(HORIZON)
    t = 0.08 + 0.64 * v ** 1.5
    dx, dy = x - SUN_X, y - SUN_Y
    d = math.hypot(dx, dy)
    # Rays around the sun, strongest near it.
    a = math.atan2(dy, dx)
    ray = 0.5 + 0.5 * math.cos(a * 22)
    t += 0.10 * smoothstep(0.35, 0.75, ray) * math.exp(-max(0.0, d - SUN_R) / 260.0)
    # Glow.
    t += 0.30 * math.exp(-max(0.0, d - SUN_R) / 55.0)
    # A faint plasma so the sky is not a plain gradient.
    t += 0.028 * (math.sin(x / 37.0) + math.sin(y / 23.0 + x / 51.0) + math.sin(math.hypot(x - 90, y - 60) / 17.0))
    if d < SUN_R:
        # The sun: bright, with slits that widen towards the horizon.
        below = (y - (SUN_Y - 46)) / 46.0
        slit = below > 0 and (SUN_Y - y) % 11 < 1 + 5 * below
        if not slit:
            t = 0.97 - 0.22 * clamp01((y - (SUN_Y - SUN_R)) / (2.0 * SUN_R)) - 0.1 * (d / SUN_R) ** 4
    return t


def floor(x, y):
    depth = y - HORIZON + 3.0
    t = 0.10 + 0.20 * (1 - (y - HORIZON) / float(FLOOR_END - HORIZON))
    # The sun's reflection, broken into ripples.
    spread = 34.0 + depth * 1.2
    ripple = 0.5 + 0.5 * math.sin(y * 1.9 + math.sin(x / 9.0) * 2.0)
    t += 0.45 * math.exp(-((x - SUN_X) / spread) ** 2) * (0.35 + 0.65 * ripple)
    # Perspective grid: lines of constant depth and lines towards the vanishing point, fading into
    # the haze so the horizon does not turn to noise.
    z0, z1 = ROW_SPAN / depth, ROW_SPAN / (depth + 1.0)
    on_row = math.floor(z0 - 0.5) != math.floor(z1 - 0.5)
    # Line n runs through x = SUN_X + n * COLUMN_STEP * depth; a pixel is on it when the stretch the line
    # crosses within this row overlaps the pixel, so shallow lines stay unbroken.
    a = x - SUN_X if x >= SUN_X else SUN_X - x - 1
    first = a / (COLUMN_STEP * (depth + 1.0))
    last = (a + 1.0) / (COLUMN_STEP * depth)
    on_column = math.floor(last) >= math.ceil(first)
    if on_row or on_column:
        t = max(t, t + 0.26 * smoothstep(4.0, 30.0, depth))
    return t


def mountain(x, y, top):
    h = HORIZON - top
    t = 0.17 + 0.10 * (y - top) / h  # haze thickens towards the horizon
    if y - top < 1.5:
        t += 0.22 * (1 - smoothstep(0, 260, abs(x - SUN_X)))  # the sun catches the crest
    return t


def bar(offset):
    """A copper bar four rows thick; offset 0 is the row farthest from the band."""
    return [0.5, 0.98, 0.78, 0.36][offset]


def lower_panel(x, y):
    """Rows under the band: a dark panel with a woven texture."""
    weave = ((x + y) // 4 + (x - y) // 4) & 1
    return 0.12 + 0.06 * weave + 0.05 * math.sin(x / 23.0)


def sparkles(letters):
    """Glints where the chrome catches the sun: four-pointed stars on a few letter edges."""
    glow = {}
    for x, edge in ((60, "top"), (352, "top"), (590, "bottom")):
        ys = [y for y in range(HEIGHT) if letters[y * WIDTH + x]]
        cx, cy = x, ys[0] if edge == "top" else ys[-1]
        arm = 13
        for dy in range(-arm, arm + 1):
            for dx in range(-arm, arm + 1):
                ax, ay = abs(dx), abs(dy)
                b = max(0.0, 1 - ax / float(arm)) * (ay == 0)
                b = max(b, max(0.0, 1 - ay / float(arm)) * (ax == 0))
                b = max(b, 0.7 * max(0.0, 1 - ax / 5.0) * (ax == ay))
                b = max(b, 1 - math.hypot(dx, dy) / 3.2)
                if b > 0.15:
                    i = (cy + dy) * WIDTH + cx + dx
                    glow[i] = max(glow.get(i, 0.0), b)
    return glow


CAPTION = "A  TARNWICK  PRODUCTION"
CAPTION_BASE = 476  # capitals on rows 469..475 of the panel under the band
CAPTION_CAP = 7


def caption_levels():
    """Coverage levels of the small line of lettering in the panel under the band, over the whole picture."""
    top = BAND_BOTTOM + 5
    height = HEIGHT - top
    ink, above = ink_of(" ".join(CAPTION), BOLD, cap_em(BOLD, CAPTION_CAP))
    canvas = Image.new("L", (WIDTH * SUPER, height * SUPER), 0)
    x = ((WIDTH * SUPER - ink.width) // (2 * SUPER)) * SUPER
    canvas.paste(ink, (x, (CAPTION_BASE - top) * SUPER - above))
    return [0] * (top * WIDTH) + coverage_levels(canvas, WIDTH, height)


def make_background():
    letters, depth, outline, bevel, shadow = title_masks()
    glints = sparkles(letters)
    caption = caption_levels()
    x0, y0, x1, y1 = TITLE_BOX
    middle = y0 + (y1 - y0) * 0.55
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            i = y * WIDTH + x
            if BAND_TOP <= y <= BAND_BOTTOM:
                pixels.append(BLACK)
                continue
            if i in glints:
                pixels.append(pick(CHROME_SKY, 0.55 + 0.45 * glints[i], x, y))
                continue
            if letters[i]:
                if y < middle:
                    v = (y - y0) / (middle - y0)
                    t = 0.18 + 0.82 * v ** 1.4 + 0.55 * bevel[i]
                    pixels.append(pick(CHROME_SKY, clamp01(t), x, y))
                else:
                    v = (y - middle) / (y1 - middle)
                    t = 0.12 + 0.88 * v ** 0.8 + 0.55 * bevel[i]
                    pixels.append(pick(CHROME_GROUND, clamp01(t), x, y))
                continue
            if depth[i]:
                t = 1.0 - depth[i] / float(DEPTH + 1)
                pixels.append(pick(EXTRUSION, clamp01(0.2 + 0.7 * t), x, y))
                continue
            if outline[i]:
                pixels.append(TITLE_OUTLINE)
                continue
            if y < HORIZON:
                top = ridge(x)
                t = mountain(x, y, top) if y >= top else sky(x, y)
            elif y < FLOOR_END:
                t = floor(x, y)
            elif y < BAND_TOP:
                t = bar(y - FLOOR_END)
            elif y <= BAND_BOTTOM + 4:
                t = bar(BAND_BOTTOM + 4 - y)
            else:
                t = lower_panel(x, y)
                t += (0.8 - t) * caption[i] / 4.0
            t *= 1.0 - 0.55 * shadow[i] / 255.0
            pixels.append(pick(WARM, clamp01(t), x, y))
    return WIDTH, HEIGHT, pixels


def check_background(indices):
    for y in range(BAND_TOP, BAND_BOTTOM + 1):
        row = indices[y * WIDTH:(y + 1) * WIDTH]
        assert all(v == 0 for v in row), "band row %d is not all index 0" % y
    outside = indices[:BAND_TOP * WIDTH] + indices[(BAND_BOTTOM + 1) * WIDTH:]
    assert 0 not in outside, "black outside the star band"


# ---------------------------------------------------------------------------------------------
# icon107

def make_icon():
    size = 32
    em = cap_em(BOLD, 22)
    ink, above = ink_of("T", BOLD, em)
    canvas = Image.new("L", (size * SUPER, size * SUPER), 0)
    canvas.paste(ink, (((size * SUPER - ink.width) // (2 * SUPER)) * SUPER, 27 * SUPER - above))
    levels = coverage_levels(canvas, size, size)
    rows = ramp([(0.0, (190, 220, 255)), (0.5, (255, 255, 255)), (0.52, (90, 40, 70)),
                 (0.75, (230, 130, 50)), (1.0, (255, 230, 170))], size)
    letter = shade_text(levels, [0] * len(levels), size, size, [rows], (20, 10, 40))
    pixels = []
    for y in range(size):
        for x in range(size):
            c = letter[y * size + x]
            if c == BLACK:
                edge = min(x, y, size - 1 - x, size - 1 - y)
                if edge == 0:
                    c = (40, 10, 20)
                elif edge == 1:
                    c = (255, 200, 110) if x + y < size else (120, 30, 16)
                else:
                    c = pick(WARM, 0.35 + 0.5 * (1 - (x + y) / (2.0 * size)), x, y)
            pixels.append(c)
    return size, size, pixels


# ---------------------------------------------------------------------------------------------

def check_file(path, width, height, palette, indices):
    """Reads the file back with PIL: size, 8-bit palette, pixels and colour table as written."""
    with Image.open(path) as im:
        assert im.format == "BMP" and im.mode == "P", "%s: %s %s" % (path, im.format, im.mode)
        assert im.size == (width, height), "%s: size %s" % (path, im.size)
        assert list(im.getdata()) == indices, "%s: pixels differ after reading back" % path
        table = im.getpalette()[:768]
        entries = [tuple(table[i:i + 3]) for i in range(0, 768, 3)]
        assert entries == palette, "%s: colour table differs" % path
    assert palette[0] == BLACK and BLACK not in palette[1:], "%s: black must be entry 0 alone" % path


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "resources", "art"))
    args = parser.parse_args()
    out = os.path.normpath(args.out)
    os.makedirs(out, exist_ok=True)

    def strip(width, make):
        return lambda: (width, STRIP_HEIGHT, make(width))

    jobs = [
        ("bitmap101.bmp", make_background, ()),
        ("bitmap102.bmp", make_font_sheet, (GRID_COLOUR,)),
        ("bitmap103.bmp", strip(254, lambda w: credit(w, "CODE", "HEXWREN", BOLD)), ()),
        # Shown stretched to 254 pixels wide, so it is set in the condensed face to look like the others.
        ("bitmap104.bmp", strip(239, lambda w: credit(w, "MUSIC", "BRASSLOTH", BOLD_CONDENSED)), ()),
        ("bitmap105.bmp", strip(314, lambda w: credit(w, "GRAPHICS", "OCHREMOTH", BOLD)), ()),
        ("bitmap106.bmp", strip(134, lambda w: make_strip(w, [("CREDITS", CHROME_ROWS, None)], BOLD)), ()),
        ("icon107.bmp", make_icon, ()),
    ]

    for name, make, reserved in jobs:
        width, height, pixels = make()
        path = os.path.join(out, name)
        palette, indices = save(path, width, height, pixels, reserved)
        check_file(path, width, height, palette, indices)
        if name == "bitmap101.bmp":
            check_background(indices)
        if name == "bitmap102.bmp":
            check_font_sheet(width, height, indices)
        if height == STRIP_HEIGHT:
            check_strip(width, indices)
        if name == "icon107.bmp":
            write_ico(os.path.join(out, "icon107.ico"), path)
        used = len(set(indices))
        print("%s: %d x %d, 8 bpp, %d colours used" % (path, width, height, used))
    return 0


if __name__ == "__main__":
    sys.exit(main())
