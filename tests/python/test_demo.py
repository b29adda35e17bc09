"""The demo game's routines tested as a user of the module tests their own code."""
import pytest

SCREEN_COLUMNS = 64
PLAYER_MIN, PLAYER_MAX = 1, SCREEN_COLUMNS - 2
ROCK_SIZE = 4  # active, column, row, timer
GROUND_ROW = 15


@pytest.fixture
def game(machine):
    """The machine in play: the title screen passed with two N keys."""
    machine.run(ticks=10)
    machine.keys("NN")
    stop = machine.run_to("GameLoop", max_ticks=200)
    assert stop.reason == "break", stop.text
    return machine


@pytest.mark.parametrize("latch, edge", [("left", PLAYER_MIN), ("right", PLAYER_MAX)])
def test_cannon_stops_at_either_edge(game, latch, edge):
    game.hold(latch, ticks=2 * SCREEN_COLUMNS + 10)
    assert game.eval("(playerColumn)") == edge
    game.hold(latch, ticks=10)
    assert game.eval("(playerColumn)") == edge


def test_a_rock_landing_takes_a_life(game):
    rock = game.symbols["rocks"]
    lives = game.eval("(lives)")
    game.mem[rock:rock + ROCK_SIZE] = bytes([1, 20, GROUND_ROW - 1, 1])
    game.call("MoveRocks")
    assert game.eval("(lives)") == lives - 1
    assert game.mem[rock] == 0, "the rock that landed is freed"


@pytest.mark.parametrize("before, after", [(0, 10), (20, 30), (65530, 65530)])
def test_the_score_adds_10_a_hit(game, before, after):
    rock = game.symbols["rocks"]
    game.mem[rock:rock + ROCK_SIZE] = bytes([1, 20, 5, 3])
    score = game.symbols["score"]
    game.mem[score:score + 2] = before.to_bytes(2, "little")
    game.call("DestroyRock", ix=rock)
    assert int.from_bytes(game.mem[score:score + 2], "little") == after
    assert game.mem[rock] == 0


def xorshift(x):
    """The generator's sequence, worked out from its comment: x ^= x << 7; x ^= x >> 9;
    x ^= x << 8, in 16 bits."""
    x ^= (x << 7) & 0xFFFF
    x ^= x >> 9
    x ^= (x << 8) & 0xFFFF
    return x


def test_the_random_generator_sequence(machine):
    seed = machine.symbols["seed"]
    machine.mem[seed:seed + 2] = (1).to_bytes(2, "little")
    expected = 1
    for _ in range(20):
        expected = xorshift(expected)
        call = machine.call("Random")
        assert call.a == expected & 0xFF
        assert int.from_bytes(machine.mem[seed:seed + 2], "little") == expected


def test_one_frame_of_play_costs_less_than_its_tick(game):
    game.run(ticks=100)
    game.run_to("GameLoop")
    frame = sum(game.call(routine).tstates
                for routine in ("MovePlayer", "MoveShot", "SpawnRock", "MoveRocks"))
    assert frame < 6000, f"one frame of play took {frame} T-states"
