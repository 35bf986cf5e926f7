"""The category tree of a camera, as nested objects: ``cam.tree()``."""

from __future__ import annotations

from typing import TYPE_CHECKING, Iterator, Union

from ._errors import NotFoundError

if TYPE_CHECKING:
    from ._lxgenicam import Camera, Feature


class Category:
    """A category of the tree: its name, its path from Root ("Root\\\\ImageFormatControl", as
    the library writes category paths), and its members in order: the categories below it and
    the features in it."""

    def __init__(self, feature: "Feature", path: str) -> None:
        self.feature = feature
        self.name: str = feature.name
        self.path = path
        self.members: list[Union[Category, "Feature"]] = []

    @property
    def categories(self) -> list[Category]:
        return [member for member in self.members if isinstance(member, Category)]

    @property
    def features(self) -> list["Feature"]:
        return [member for member in self.members if not isinstance(member, Category)]

    def __iter__(self) -> Iterator[Union[Category, "Feature"]]:
        return iter(self.members)

    def __len__(self) -> int:
        return len(self.members)

    def __getitem__(self, name: str) -> Union[Category, "Feature"]:
        for member in self.members:
            if member.name == name:
                return member
        raise KeyError(f"{self.path} has no member named {name}")

    def walk(self) -> Iterator[tuple[Category, "Feature"]]:
        """Every feature below, with the category it is in, depth first."""
        for member in self.members:
            if isinstance(member, Category):
                yield from member.walk()
            else:
                yield self, member

    def __repr__(self) -> str:
        return f"<Category {self.path}: {len(self.categories)} categories, {len(self.features)} features>"

    def __str__(self) -> str:
        """The tree as indented lines: names, kinds and access."""
        lines: list[str] = []

        def add(category: Category, depth: int) -> None:
            lines.append("  " * depth + category.name)
            for member in category.members:
                if isinstance(member, Category):
                    add(member, depth + 1)
                else:
                    lines.append(f"{'  ' * (depth + 1)}{member.name}  ({member.kind})")

        add(self, 0)
        return "\n".join(lines)


def build(camera: "Camera", rows: list[tuple[int, str, bool]]) -> Category:
    """The tree from the rows the extension walked: (depth, name, is category), depth first from
    Root; a category met again appears again, without its members."""
    if not rows:
        raise NotFoundError("the description has no Root category, or it is not visible at that level")
    _, root_name, _ = rows[0]
    root = Category(camera[root_name], root_name)
    stack = [root]
    for depth, name, is_category in rows[1:]:
        del stack[depth:]
        parent = stack[-1]
        if is_category:
            category = Category(camera[name], parent.path + "\\" + name)
            parent.members.append(category)
            stack.append(category)
        else:
            parent.members.append(camera[name])
    return root
