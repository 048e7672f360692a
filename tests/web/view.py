"""What a frame of the game shows, read from the browser's picture of the
canvas with the same colours and tolerances as the desktop tests; and where
a world point is seen, from the camera worked out on its own, not taken from
the game's code."""

import math

from PIL import Image

WINDOW = 600  # the canvas's side, in pixels

EYE = (0.0, -4.0, 4.0)  # the eye, with the scene's shift along the floor folded in
LOOK_AT = (0.0, 3.0, 0.4)
UP = (0.0, 1.0, 0.0)
FIELD_OF_VIEW = 60.0


def _minus(a, b):
    return tuple(x - y for x, y in zip(a, b))


def _dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _normalised(v):
    length = math.sqrt(_dot(v, v))
    return tuple(x / length for x in v)


def project(x, y, z):
    """Where the world point (x, y, z) is seen in the 600 x 600 canvas."""
    forward = _normalised(_minus(LOOK_AT, EYE))
    side = _normalised(_cross(forward, UP))
    up = _cross(side, forward)
    relative = _minus((x, y, z), EYE)
    depth = _dot(forward, relative)
    focal = 1.0 / math.tan(math.radians(FIELD_OF_VIEW / 2.0))
    ndc_x = focal * _dot(side, relative) / depth
    ndc_y = focal * _dot(up, relative) / depth
    return ((ndc_x + 1.0) / 2.0 * WINDOW, (1.0 - ndc_y) / 2.0 * WINDOW)


def seen_at(view_x, view_y, axis, value):
    """The world point seen at (view_x, view_y) of the 600 x 600 canvas that
    lies on the plane where coordinate `axis` (0, 1, 2 for x, y, z) equals
    `value`: `project` run backwards."""
    forward = _normalised(_minus(LOOK_AT, EYE))
    side = _normalised(_cross(forward, UP))
    up = _cross(side, forward)
    focal = 1.0 / math.tan(math.radians(FIELD_OF_VIEW / 2.0))
    ndc_x = view_x / WINDOW * 2.0 - 1.0
    ndc_y = 1.0 - view_y / WINDOW * 2.0
    ray = tuple(forward[i] + (ndc_x * side[i] + ndc_y * up[i]) / focal for i in range(3))
    t = (value - EYE[axis]) / ray[axis]
    return tuple(EYE[i] + t * ray[i] for i in range(3))


# The scene at its start: the ball resting at the origin of the floor, and
# the board, a 2 x 2 square upright on the far line of the floor, its centre
# on that line at the floor's height, so that the floor hides its lower half.
BALL_START = (0.0, 1.0, 0.6)
BOARD_LINE = 50.0
BOARD_HALF_SIDE = 1.0


def start_board():
    """Where the board's green is seen at the start, as (left, top, right,
    bottom) in the canvas: its top edge, and the floor's far edge cutting it."""
    left, bottom = project(-BOARD_HALF_SIDE, BOARD_LINE, 0.0)
    right, _ = project(BOARD_HALF_SIDE, BOARD_LINE, 0.0)
    _, top = project(0.0, BOARD_LINE, BOARD_HALF_SIDE)
    return left, top, right, bottom


def scaled(image):
    """The canvas's picture at 600 x 600, whatever its size in device pixels."""
    if image.size == (WINDOW, WINDOW):
        return image
    return image.resize((WINDOW, WINDOW), Image.BOX)


FAR_END_BOTTOM = 120  # the far end of the floor is seen above this row


def is_white(c):
    return c[0] >= 250 and c[1] >= 250 and c[2] >= 250


def is_grey(c):
    return all(abs(v - 128) <= 2 for v in c[:3])


def is_board_green(c):
    return c[1] >= 250 and c[0] < 140 and c[2] < 140


class Box:
    def __init__(self):
        self.left = self.top = 10**9
        self.right = self.bottom = -1
        self.count = 0

    def add(self, x, y):
        self.left, self.right = min(self.left, x), max(self.right, x)
        self.top, self.bottom = min(self.top, y), max(self.bottom, y)
        self.count += 1

    @property
    def empty(self):
        return self.count == 0

    @property
    def width(self):
        return self.right - self.left + 1

    @property
    def height(self):
        return self.bottom - self.top + 1

    @property
    def centre(self):
        return ((self.left + self.right) / 2.0, (self.top + self.bottom) / 2.0)


class View:
    """What a frame shows: the ball's disc, the board and its colour."""

    def __init__(self, image):
        self.image = image
        pixels = image.load()
        self.ball, far_white, self.green = Box(), Box(), Box()
        for y in range(image.height):
            for x in range(image.width):
                c = pixels[x, y]
                if is_white(c):
                    (far_white if y < FAR_END_BOTTOM else self.ball).add(x, y)
                elif is_board_green(c):
                    self.green.add(x, y)
        # A white board fills its box; a disc flying there cannot.
        self.board_white = (self.green.empty and not far_white.empty and far_white.width >= 16
                            and far_white.count >= 0.9 * far_white.width * far_white.height)
        self.board = self.green if not self.green.empty else far_white

    def ball_at(self, x, y, z, tolerance=2.5):
        if self.ball.empty:
            return False
        ex, ey = project(x, y, z)
        cx, cy = self.ball.centre
        return (abs(cx - ex) <= tolerance and abs(cy - ey) <= tolerance
                and abs(self.ball.width - self.ball.height) <= 3)

    @property
    def hit(self):
        return self.board_white and self.ball.empty
