# Draws the pictures of data/: l.dat (the connection wizard) and loading.dat
# (shown while a picture loads). Run from the source root: python3 tools/drawdata/draw.py
import zlib, struct, math
def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y*w*3:(y+1)*w*3]) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

def canvas(w, h, top, bottom):
    px = bytearray(w*h*3)
    for y in range(h):
        t = y/(h-1)
        c = [int(top[i]*(1-t) + bottom[i]*t) for i in range(3)]
        for x in range(w):
            px[(y*w+x)*3:(y*w+x)*3+3] = bytes(c)
    return px

def blend(px, w, x, y, c, a):
    i = (y*w+x)*3
    for k in range(3):
        px[i+k] = int(px[i+k]*(1-a) + c[k]*a)

def fill(px, w, h, inside, c, a=1.0, ss=3):
    for y in range(h):
        for x in range(w):
            n = 0
            for sy in range(ss):
                for sx in range(ss):
                    if inside(x + (sx+0.5)/ss, y + (sy+0.5)/ss): n += 1
            if n: blend(px, w, x, y, c, a*n/(ss*ss))

def poly(pts):
    def inside(x, y):
        c = False
        j = len(pts)-1
        for i in range(len(pts)):
            xi, yi = pts[i]; xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj-xi)*(y-yi)/(yj-yi)+xi: c = not c
            j = i
        return c
    return inside

def rect(x0, y0, x1, y1): return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1
def circle(cx, cy, r): return lambda x, y: (x-cx)**2 + (y-cy)**2 <= r*r
def ring(cx, cy, r0, r1, a0, a1):
    def inside(x, y):
        d = math.hypot(x-cx, y-cy)
        if not (r0 <= d <= r1): return False
        a = math.degrees(math.atan2(y-cy, x-cx)) % 360
        return a0 <= a <= a1 if a0 <= a1 else (a >= a0 or a <= a1)
    return inside

def arrow(cx, top, bottom, wd, up):
    hw = wd/2; head = wd
    if up:
        return poly([(cx, top), (cx+head, top+head), (cx+hw/2, top+head), (cx+hw/2, bottom), (cx-hw/2, bottom), (cx-hw/2, top+head), (cx-head, top+head)])
    return poly([(cx, bottom), (cx+head, bottom-head), (cx+hw/2, bottom-head), (cx+hw/2, top), (cx-hw/2, top), (cx-hw/2, bottom-head), (cx-head, bottom-head)])

# l.dat: the wizard's picture, 150 x 310: a server rack and a computer joined by two arrows.
W, H = 150, 310
px = canvas(W, H, (0x1d, 0x3f, 0x72), (0x3d, 0x8e, 0xc9))
white = (255, 255, 255)
# server rack at the top
fill(px, W, H, rect(40, 30, 110, 110), (0x10, 0x24, 0x44), 0.9)
for i in range(3):
    y = 38 + i*24
    fill(px, W, H, rect(46, y, 104, y+16), (0x5a, 0x7d, 0xaa))
    fill(px, W, H, circle(95, y+8, 3), (0x7c, 0xfc, 0x8a))
# arrows
fill(px, W, H, arrow(55, 125, 205, 18, True), white, 0.85)
fill(px, W, H, arrow(95, 125, 205, 18, False), white, 0.85)
# computer at the bottom
fill(px, W, H, rect(35, 220, 115, 270), (0x10, 0x24, 0x44), 0.9)
fill(px, W, H, rect(41, 226, 109, 264), (0xbf, 0xdc, 0xf5))
fill(px, W, H, rect(68, 270, 82, 282), (0x10, 0x24, 0x44), 0.9)
fill(px, W, H, rect(50, 282, 100, 288), (0x10, 0x24, 0x44), 0.9)
png('data/l.dat', W, H, px)

# loading.dat: shown while a picture loads: a light panel with a spinner ring and a picture frame.
W, H = 240, 180
px = canvas(W, H, (0xf2, 0xf5, 0xf9), (0xd9, 0xe2, 0xec))
fill(px, W, H, rect(60, 40, 180, 130), (0xff, 0xff, 0xff))
fill(px, W, H, poly([(70, 120), (105, 75), (130, 105), (145, 90), (170, 120)]), (0x6c, 0x9b, 0xc8))
fill(px, W, H, circle(150, 62, 9), (0xf0, 0xb4, 0x3c))
fill(px, W, H, ring(120, 155, 10, 16, 0, 270), (0x3d, 0x6e, 0xa8))
png('data/loading.dat', W, H, px)
