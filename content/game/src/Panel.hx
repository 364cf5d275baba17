import flash.display.Graphics;

/**
	A rounded box with a border, drawn as two fills. Ruffle's canvas renderer
	paints a dot at the pen's starting point when a line style is set before
	the first move, so the border is a fill rather than a stroke.
**/
class Panel {
	public static function draw(g:Graphics, width:Float, height:Float, radius:Float, border:Float, edge:Int, fill:Int) {
		g.beginFill(edge);
		g.drawRoundRect(0, 0, width, height, 2 * radius, 2 * radius);
		g.endFill();
		g.beginFill(fill);
		g.drawRoundRect(border, border, width - 2 * border, height - 2 * border, 2 * (radius - border), 2 * (radius - border));
		g.endFill();
	}
}
